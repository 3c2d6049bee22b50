// The profile's screen and the session's operator state handed to the renderer.
#include "sim/vt/node/vtScreens.h"

namespace SimVt {

TScreen screenOf(const TVtProfile& p) {
  TScreen s;
  s.maskWidth = p.maskWidth;
  s.maskHeight = p.maskHeight;
  s.screenWidth = p.screenWidth;
  s.screenHeight = p.screenHeight;
  s.softKeyWidth = p.softKeyWidth;
  s.softKeyHeight = p.softKeyHeight;
  s.physicalSoftKeys = p.physicalSoftKeys;
  s.graphicType = p.graphicType;
  s.version = p.version;
  s.decimalSymbol = p.language.decimalSymbol == 0 ? ',' : '.';
  return s;
}

bool drawShown(const TVtServer& vt, TImage& image, std::string& error) {
  const TWsSession* s = vt.activeSession();
  if (s == nullptr || !s->hasPool) {
    error = "no working set shows a pool";
    return false;
  }
  TShownState shown;
  shown.selectedInput = s->selectedInput;
  shown.inputOpen = s->inputOpen;
  shown.colourMap = s->colourMap;
  shown.pressed = s->pressed;
  return renderScreen(s->shadow, screenOf(vt.profile()), shown, image, error);
}

bool writeShownPng(const TVtServer& vt, const std::string& path, std::string& error) {
  TImage image;
  return drawShown(vt, image, error) && writePng(image, path, error);
}

}  // namespace SimVt
