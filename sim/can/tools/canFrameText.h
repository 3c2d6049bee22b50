// Frames as can-utils write them: cansend's "<id>#<data>" and candump's -L log lines.
#pragma once

#include <linux/can.h>

#include <string>

namespace simcan {

// "123#DEADBEEF" (3 hex digits: standard), "18EF2680#FE.00.AA" (8 hex digits: extended),
// "123#R" or "123#R3" (remote frame with its length). At most 8 data bytes; dots between bytes
// are allowed. False, with a reason, for anything else (CAN FD "##" and error frames included).
bool parseCansend(const std::string& text, can_frame* frame, std::string* error);

// "18EF2680#FE00AA", "123#R", error frames with their flag as 8 hex digits ("20000040#...").
std::string frameText(const can_frame& frame);

// "(1702745000.123456) can0 18EF2680#FE00AA"
std::string candumpLine(long long seconds, long microseconds, const std::string& ifname, const can_frame& frame);

}  // namespace simcan
