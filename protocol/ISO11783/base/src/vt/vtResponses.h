// The VT's side of the conversation: the responses a virtual terminal gives to a working set's commands and queries.
//
// For test VTs and tools that play the VT on the bus: they decode what the working set sends in
// the ECU form, build the response record here and encode it in the VT form.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/ISO11783/base/src/vt/isoCommand.h"

namespace IsoVtResponse {

// What a VT tells about itself when it is asked.
struct TVtProperties {
  uint8_t vtVersion = 4;
  bool enoughMemory = true;
  TIsoGetNumberOfSoftKeys softKeys{60, 32, 64, 6, 0};
  TIsoGetTextFontData fonts{0xFF, 0x7F, 0x8F};
  TIsoGetHardware hardware{1, 2, 0x0F, 480, 480};
};

// The response record to a working-set command decoded in the ECU form: the same function code,
// the fields the response repeats, and the error code (0 = done). Handles ESC, 160 to 180, 182,
// 183, End of Object Pool and Store/Load/Delete Version. False for any other code: queries that
// need the VT's own data (queryResponse), VT-initiated messages and unknown codes.
bool responseTo(const TIsoCommand& command, uint8_t errorCode, TIsoCommand& response);

// The response to Get Memory, Get Number of Soft Keys, Get Text Font Data or Get Hardware from
// the VT's properties; false for any other code.
bool queryResponse(const TIsoCommand& query, const TVtProperties& vt, TIsoCommand& response);

// The record encoded in the VT form, at least 8 bytes; empty when it cannot be encoded.
std::vector<uint8_t> encodeVtMessage(TIsoCommand& record);

}  // namespace IsoVtResponse
