// What the VT shows, drawn: the renderer's screen from the profile, and the active working set's shown mask from the state machine, as PNG.
#pragma once

#include <string>

#include "sim/vt/render/vtRender.h"
#include "sim/vt/server/vtServer.h"

namespace SimVt {

TScreen screenOf(const TVtProfile& profile);

// Draws what a person at the VT sees now; false (with the reason) when no working set shows a mask.
bool drawShown(const TVtServer& vt, TImage& image, std::string& error);
bool writeShownPng(const TVtServer& vt, const std::string& path, std::string& error);

}  // namespace SimVt
