// The VT message codec: every function code in both forms as a table, the variable-length messages, and bad input.
#include <doctest/doctest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "protocol/ISO11783/base/src/vt/isoCommand.h"
#include "protocol/ISO11783/base/tests/vtLogCapture.h"

namespace {

constexpr uint8_t FF = 0xFF;
constexpr uint32_t ECU = ISOCODEC_ECU_FORM;
constexpr uint32_t VT = ISOCODEC_VT_FORM;
constexpr uint32_t BOTH = 7;  // a row whose layout is the same in both forms

using Bytes = std::vector<uint8_t>;

struct Row {
  const char* name;
  uint32_t form;
  Bytes bytes;                              // the message, as encoded and as decoded
  std::function<void(TIsoCommand&)> fill;   // the record: function code and the form's fields
};

bool sameRecord(const TIsoCommand& a, const TIsoCommand& b) {
  return a.functionCode == b.functionCode && std::memcmp(a.raw, b.raw, sizeof a.raw) == 0;
}

TIsoCommand sentinel() {
  TIsoCommand c;
  c.functionCode = 0xA5;
  std::memset(c.raw, 0xA5, sizeof c.raw);
  return c;
}

uint16_t encode(TIsoCommand& c, uint8_t* out, size_t size, uint32_t form) {
  return isoCommandCodec(&c, out, size, ISOCODEC_ENCODE, form);
}
uint16_t decode(TIsoCommand& c, const Bytes& in, size_t size, uint32_t form) {
  return isoCommandCodec(&c, const_cast<uint8_t*>(in.data()), size, ISOCODEC_DECODE, form);
}

// Every message whose length does not depend on its content, in the forms that differ.
const std::vector<Row>& fixedRows() {
  static const std::vector<Row> rows = {
      {"0 soft key activation", BOTH, {0, 1, 0x34, 0x12, 0x78, 0x56, 9, FF},
       [](TIsoCommand& c) { c.functionCode = 0; c.keyActivation = {0x1234, 1, 0x5678, 9}; }},
      {"1 button activation", BOTH, {1, 2, 0x22, 0x11, 0x44, 0x33, 0, FF},
       [](TIsoCommand& c) { c.functionCode = 1; c.keyActivation = {0x1122, 2, 0x3344, 0}; }},
      {"2 pointing event", BOTH, {2, 0x10, 0x01, 0x20, 0x02, 1, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 2; c.pointingEvent = {0x0110, 0x0220, 1}; }},
      {"3 VT select input object", BOTH, {3, 0x34, 0x12, 1, 1, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 3; c.vtSelectInputObject = {0x1234, 1, 1}; }},
      {"4 VT ESC reply", ECU, {4, 0x34, 0x12, FF, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 4; c.vtEsc.objectId = 0x1234; }},
      {"4 VT ESC", VT, {4, 0x34, 0x12, 7, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 4; c.vtEsc = {0x1234, 7}; }},
      {"5 VT change numeric value", BOTH, {5, 0x34, 0x12, FF, 0x78, 0x56, 0x34, 0x12},
       [](TIsoCommand& c) { c.functionCode = 5; c.vtChangeNumericValue = {0x1234, 0x12345678}; }},
      // The reply's unused bytes are still read into the error fields: they come back as 0xFF.
      {"6 VT change active mask reply", ECU, {6, 0x34, 0x12, FF, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 6; c.vtChangeActiveMask = {0x1234, FF, 0xFFFF, 0xFFFF}; }},
      {"6 VT change active mask", VT, {6, 0x34, 0x12, 3, 0x78, 0x56, 0xBC, 0x9A},
       [](TIsoCommand& c) { c.functionCode = 6; c.vtChangeActiveMask = {0x1234, 3, 0x5678, 0x9ABC}; }},
      {"7 VT change soft key mask reply", ECU, {7, 0x34, 0x12, 0x78, 0x56, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 7; c.vtChangeSoftKeyMask = {0x1234, 0x5678, FF}; }},
      {"7 VT change soft key mask", VT, {7, 0x34, 0x12, 0x78, 0x56, 2, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 7; c.vtChangeSoftKeyMask = {0x1234, 0x5678, 2}; }},
      {"8 VT change string value reply", ECU, {8, FF, FF, 0x34, 0x12, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 8; c.vtChangeStringValue.objectId = 0x1234; }},
      {"18 end of object pool", ECU, {18, FF, FF, FF, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 18; }},
      {"18 end of object pool response", VT, {18, 1, 0x34, 0x12, 0x78, 0x56, 4, FF},
       [](TIsoCommand& c) { c.functionCode = 18; c.endOfObjectPool = {1, 0x1234, 0x5678, 4}; }},
      {"32 auxiliary assignment type 1", BOTH, {32, 0x80, 2, 0x34, 0x12, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 32; c.auxAssignment = {0x80, 2, 0x1234}; }},
      {"34 preferred assignment response", VT, {34, 5, 0x34, 0x12, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 34; c.preferredAssignment.errorCode = 5; c.preferredAssignment.faultyFunctionObjectId = 0x1234; }},
      {"36 auxiliary assignment type 2", VT,
       {36, 0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A, 0x03, 0x22, 0x11, 0x44, 0x33},
       [](TIsoCommand& c) { c.functionCode = 36; c.auxAssignment2 = {0x12345678, 0x9ABCDEF0, true, 3, 0x1122, 0x3344, 0}; }},
      {"36 auxiliary assignment type 2 not preferred", VT,
       {36, 0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A, 0x83, 0x22, 0x11, 0x44, 0x33},
       [](TIsoCommand& c) { c.functionCode = 36; c.auxAssignment2 = {0x12345678, 0x9ABCDEF0, false, 3, 0x1122, 0x3344, 0}; }},
      {"36 auxiliary assignment type 2 reply", ECU, {36, 0x44, 0x33, 6, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 36; c.auxAssignment2.functionObjectId = 0x3344; c.auxAssignment2.errorCode = 6; }},
      {"38 auxiliary input type 2 status", BOTH, {38, 0x22, 0x11, 0x44, 0x33, 0x66, 0x55, 2},
       [](TIsoCommand& c) { c.functionCode = 38; c.auxInput2Status = {0, 0x1122, 0x3344, 0x5566, 2}; }},
      {"146 ESC", ECU, {146, FF, FF, FF, FF, FF, FF, FF}, [](TIsoCommand& c) { c.functionCode = 146; }},
      {"146 ESC response", VT, {146, 0x34, 0x12, 1, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 146; c.esc = {0x1234, 1}; }},
      {"160 hide show object", ECU, {160, 0x34, 0x12, 1, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 160; c.hideShowObject = {0x1234, true, 0}; }},
      {"160 hide show object response", VT, {160, 0x34, 0x12, 0, 5, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 160; c.hideShowObject = {0x1234, false, 5}; }},
      {"161 enable disable object", ECU, {161, 0x34, 0x12, 0, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 161; c.enableDisableObject = {0x1234, false, 0}; }},
      {"161 enable disable object response", VT, {161, 0x34, 0x12, 1, 4, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 161; c.enableDisableObject = {0x1234, true, 4}; }},
      {"162 select input object", ECU, {162, 0x34, 0x12, 2, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 162; c.selectInputObject = {0x1234, 2, 0}; }},
      {"162 select input object response", VT, {162, 0x34, 0x12, 2, 1, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 162; c.selectInputObject = {0x1234, 2, 1}; }},
      {"163 control audio signal", ECU, {163, 3, 0xE8, 0x03, 0x64, 0x00, 0xC8, 0x00},
       [](TIsoCommand& c) { c.functionCode = 163; c.controlAudioSignal = {3, 1000, 100, 200, 0}; }},
      {"163 control audio signal response", VT, {163, 2, FF, FF, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 163; c.controlAudioSignal.errorCode = 2; }},
      {"164 set audio volume", ECU, {164, 80, FF, FF, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 164; c.setAudioVolume = {80, 0}; }},
      {"164 set audio volume response", VT, {164, 1, FF, FF, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 164; c.setAudioVolume = {0, 1}; }},
      {"165 change child location", ECU, {165, 0x34, 0x12, 0x78, 0x56, 0x7E, 0x81, FF},
       [](TIsoCommand& c) { c.functionCode = 165; c.changeChildLocation = {0x1234, 0x5678, 0x7E, 0x81, 0}; }},
      {"165 change child location response", VT, {165, 0x34, 0x12, 0x78, 0x56, 3, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 165; c.changeChildLocation = {0x1234, 0x5678, 0, 0, 3}; }},
      {"166 change size", ECU, {166, 0x34, 0x12, 0x40, 0x01, 0xF0, 0x00, FF},
       [](TIsoCommand& c) { c.functionCode = 166; c.changeSize = {0x1234, 320, 240, 0}; }},
      {"166 change size response", VT, {166, 0x34, 0x12, 4, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 166; c.changeSize = {0x1234, 0, 0, 4}; }},
      {"167 change background colour", ECU, {167, 0x34, 0x12, 12, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 167; c.changeBackgroundColour = {0x1234, 12, 0}; }},
      {"167 change background colour response", VT, {167, 0x34, 0x12, 12, 2, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 167; c.changeBackgroundColour = {0x1234, 12, 2}; }},
      {"168 change numeric value", ECU, {168, 0x34, 0x12, FF, 0x78, 0x56, 0x34, 0x12},
       [](TIsoCommand& c) { c.functionCode = 168; c.changeNumericValue = {0x1234, 0x12345678, FF}; }},
      {"168 change numeric value response", VT, {168, 0x34, 0x12, 1, 0x78, 0x56, 0x34, 0x12},
       [](TIsoCommand& c) { c.functionCode = 168; c.changeNumericValue = {0x1234, 0x12345678, 1}; }},
      {"169 change end point", ECU, {169, 0x34, 0x12, 0x10, 0x00, 0x20, 0x00, 1},
       [](TIsoCommand& c) { c.functionCode = 169; c.changeEndPoint = {0x1234, 16, 32, 1, 0}; }},
      {"169 change end point response", VT, {169, 0x34, 0x12, 2, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 169; c.changeEndPoint = {0x1234, 0, 0, 0, 2}; }},
      {"170 change font attributes", ECU, {170, 0x34, 0x12, 5, 2, 1, 0x11, FF},
       [](TIsoCommand& c) { c.functionCode = 170; c.changeFontAttributes = {0x1234, 5, 2, 1, 0x11, 0}; }},
      {"170 change font attributes response", VT, {170, 0x34, 0x12, 1, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 170; c.changeFontAttributes = {0x1234, 0, 0, 0, 0, 1}; }},
      {"171 change line attributes", ECU, {171, 0x34, 0x12, 9, 2, 0xAA, 0x55, FF},
       [](TIsoCommand& c) { c.functionCode = 171; c.changeLineAttributes = {0x1234, 9, 2, 0x55AA, 0}; }},
      {"171 change line attributes response", VT, {171, 0x34, 0x12, 3, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 171; c.changeLineAttributes = {0x1234, 0, 0, 0, 3}; }},
      {"172 change fill attributes", ECU, {172, 0x34, 0x12, 2, 7, 0x78, 0x56, FF},
       [](TIsoCommand& c) { c.functionCode = 172; c.changeFillAttributes = {0x1234, 2, 7, 0x5678, 0}; }},
      {"172 change fill attributes response", VT, {172, 0x34, 0x12, 4, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 172; c.changeFillAttributes = {0x1234, 0, 0, 0, 4}; }},
      {"173 change active mask", ECU, {173, 0x34, 0x12, 0x78, 0x56, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 173; c.changeActiveMask = {0x1234, 0x5678, 0}; }},
      {"173 change active mask response", VT, {173, 0x78, 0x56, 2, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 173; c.changeActiveMask = {0, 0x5678, 2}; }},
      {"174 change soft key mask", ECU, {174, 2, 0x34, 0x12, 0x78, 0x56, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 174; c.changeSoftKeyMask = {2, 0x1234, 0x5678, 0}; }},
      {"174 change soft key mask response", VT, {174, 0x34, 0x12, 0x78, 0x56, 1, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 174; c.changeSoftKeyMask = {0, 0x1234, 0x5678, 1}; }},
      {"175 change attribute", ECU, {175, 0x34, 0x12, 7, 1, 2, 3, 4},
       [](TIsoCommand& c) { c.functionCode = 175; c.changeAttribute = {0x1234, 7, {1, 2, 3, 4}, 0}; }},
      {"175 change attribute response", VT, {175, 0x34, 0x12, 7, 4, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 175; c.changeAttribute = {0x1234, 7, {0, 0, 0, 0}, 4}; }},
      {"176 change priority", ECU, {176, 0x34, 0x12, 1, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 176; c.changePriority = {0x1234, 1, 0}; }},
      {"176 change priority response", VT, {176, 0x34, 0x12, 1, 3, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 176; c.changePriority = {0x1234, 1, 3}; }},
      {"177 change list item", ECU, {177, 0x34, 0x12, 3, 0x78, 0x56, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 177; c.changeListItem = {0x1234, 3, 0x5678, 0}; }},
      {"177 change list item response", VT, {177, 0x34, 0x12, 3, 0x78, 0x56, 1, FF},
       [](TIsoCommand& c) { c.functionCode = 177; c.changeListItem = {0x1234, 3, 0x5678, 1}; }},
      {"178 delete object pool", ECU, {178, FF, FF, FF, FF, FF, FF, FF}, [](TIsoCommand& c) { c.functionCode = 178; }},
      {"178 delete object pool response", VT, {178, 2, FF, FF, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 178; c.deleteObjectPool.errorCode = 2; }},
      {"179 change string value response", VT, {179, FF, FF, 0x34, 0x12, 1, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 179; c.changeStringValue.objectId = 0x1234; c.changeStringValue.errorCode = 1; }},
      {"180 change child position", ECU, {180, 0x34, 0x12, 0x78, 0x56, 0xF6, 0xFF, 0x14, 0x00},
       [](TIsoCommand& c) { c.functionCode = 180; c.changeChildPosition = {0x1234, 0x5678, -10, 20, 0}; }},
      {"180 change child position response", VT, {180, 0x34, 0x12, 0x78, 0x56, 3, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 180; c.changeChildPosition = {0x1234, 0x5678, 0, 0, 3}; }},
      {"182 change polygon point", ECU, {182, 0x34, 0x12, 2, 0x10, 0x00, 0x20, 0x00},
       [](TIsoCommand& c) { c.functionCode = 182; c.changePolygonPoint = {0x1234, 2, 16, 32, 0}; }},
      {"182 change polygon point response", VT, {182, 0x34, 0x12, 1, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 182; c.changePolygonPoint = {0x1234, 0, 0, 0, 1}; }},
      {"183 change polygon scale", ECU, {183, 0x34, 0x12, 0x40, 0x01, 0xF0, 0x00, FF},
       [](TIsoCommand& c) { c.functionCode = 183; c.changePolygonScale = {0x1234, 320, 240, 0}; }},
      {"183 change polygon scale response", VT, {183, 0x34, 0x12, 0x40, 0x01, 0xF0, 0x00, 2},
       [](TIsoCommand& c) { c.functionCode = 183; c.changePolygonScale = {0x1234, 320, 240, 2}; }},
      {"192 get memory", ECU, {192, FF, 0x00, 0x10, 0x02, 0x00, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 192; c.getMemory.memoryRequired = 0x021000; }},
      {"192 get memory response enough", VT, {192, 4, 0, FF, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 192; c.getMemory.vtVersion = 4; c.getMemory.enoughMemory = true; }},
      {"192 get memory response not enough", VT, {192, 3, 1, FF, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 192; c.getMemory.vtVersion = 3; c.getMemory.enoughMemory = false; }},
      {"194 get number of soft keys", ECU, {194, FF, FF, FF, FF, FF, FF, FF}, [](TIsoCommand& c) { c.functionCode = 194; }},
      {"194 get number of soft keys response", VT, {194, 4, FF, FF, 60, 32, 64, 6},
       [](TIsoCommand& c) { c.functionCode = 194; c.getNumberOfSoftKeys = {60, 32, 64, 6, 4}; }},
      {"195 get text font data", ECU, {195, FF, FF, FF, FF, FF, FF, FF}, [](TIsoCommand& c) { c.functionCode = 195; }},
      {"195 get text font data response", VT, {195, FF, FF, FF, FF, 0x7F, 0x03, 0x8F},
       [](TIsoCommand& c) { c.functionCode = 195; c.getTextFontData = {0x7F, 0x03, 0x8F}; }},
      {"199 get hardware", ECU, {199, FF, FF, FF, FF, FF, FF, FF}, [](TIsoCommand& c) { c.functionCode = 199; }},
      {"199 get hardware response", VT, {199, 5, 2, 0x0F, 0xE0, 0x01, 0x10, 0x01},
       [](TIsoCommand& c) { c.functionCode = 199; c.getHardware = {5, 2, 0x0F, 480, 272}; }},
      {"208 store version", ECU, {208, 'V', '1', '.', '0', '2', 'a', 'b'},
       [](TIsoCommand& c) { c.functionCode = 208; std::memcpy(c.version.label.text, "V1.02ab", 8); }},
      {"208 store version response", VT, {208, FF, FF, FF, FF, 1, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 208; c.version.errorCode = 1; }},
      {"209 load version", ECU, {209, 'A', 'B', 'C', 'D', 'E', 'F', 'G'},
       [](TIsoCommand& c) { c.functionCode = 209; std::memcpy(c.version.label.text, "ABCDEFG", 8); }},
      {"209 load version response", VT, {209, FF, FF, FF, FF, 2, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 209; c.version.errorCode = 2; }},
      {"210 delete version", ECU, {210, '1', '2', '3', '4', '5', '6', '7'},
       [](TIsoCommand& c) { c.functionCode = 210; std::memcpy(c.version.label.text, "1234567", 8); }},
      {"210 delete version response", VT, {210, FF, FF, FF, FF, 0, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 210; }},
      {"223 get versions", ECU, {223, FF, FF, FF, FF, FF, FF, FF}, [](TIsoCommand& c) { c.functionCode = 223; }},
      {"224 get versions response without labels", VT, {224, 0, FF, FF, FF, FF, FF, FF},
       [](TIsoCommand& c) { c.functionCode = 224; }},
      {"254 VT status", BOTH, {254, 0x26, 0x34, 0x12, 0x78, 0x56, 0x40, 0xA8},
       [](TIsoCommand& c) { c.functionCode = 254; c.vtStatus = {0x26, 0x1234, 0x5678, 0x40, 0xA8}; }},
      {"100 proprietary", BOTH, {100, 1, 2, 3, 4, 5, 6, 7},
       [](TIsoCommand& c) { c.functionCode = 100; c.proprietary = {{1, 2, 3, 4, 5, 6, 7}}; }},
  };
  return rows;
}

std::vector<uint32_t> formsOf(const Row& row) {
  return row.form == BOTH ? std::vector<uint32_t>{ECU, VT} : std::vector<uint32_t>{row.form};
}

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("every fixed-size message encodes decodes and sizes byte for byte in its forms") {
  for (const Row& row : fixedRows()) {
    for (uint32_t form : formsOf(row)) {
      const std::string name = row.name;
      CAPTURE(name);
      CAPTURE(form);
      TIsoCommand expected;
      row.fill(expected);
      const size_t n = row.bytes.size();

      uint8_t out[32];
      std::memset(out, 0xAA, sizeof out);
      REQUIRE(encode(expected, out, sizeof out, form) == n);
      CHECK(Bytes(out, out + n) == row.bytes);
      CHECK(out[n] == 0xAA);  // nothing written past the message

      CHECK(isoCommandCodec(&expected, nullptr, 0, ISOCODEC_LENGTH, form) == n);
      CHECK(isoCommandCodec(nullptr, const_cast<uint8_t*>(row.bytes.data()), n, ISOCODEC_LENGTH, form) == n);
      CHECK(isoCommandCodec(&expected, nullptr, 0, 9, form) == n);  // any other direction sizes

      TIsoCommand decoded;
      REQUIRE(decode(decoded, row.bytes, n, form) == n);
      CHECK(sameRecord(decoded, expected));
      Bytes padded = row.bytes;
      padded.push_back(0x55);  // a longer buffer: the message still takes its own length
      TIsoCommand fromPadded;
      CHECK(decode(fromPadded, padded, padded.size(), form) == n);
      CHECK(sameRecord(fromPadded, expected));
    }
  }
}

TEST_CASE("short messages and small buffers give 0 with the record and the buffer untouched") {
  for (const Row& row : fixedRows()) {
    for (uint32_t form : formsOf(row)) {
      const std::string name = row.name;
      CAPTURE(name);
      CAPTURE(form);
      const size_t n = row.bytes.size();
      for (size_t size : {size_t{0}, size_t{1}, n - 1}) {
        TIsoCommand record = sentinel();
        const TIsoCommand before = record;
        CHECK(decode(record, row.bytes, size, form) == 0);
        CHECK(sameRecord(record, before));

        TIsoCommand source;
        row.fill(source);
        uint8_t out[32];
        std::memset(out, 0xAA, sizeof out);
        CHECK(encode(source, out, size, form) == 0);
        CHECK(Bytes(out, out + sizeof out) == Bytes(sizeof out, 0xAA));
      }
    }
  }
  TIsoCommand record;
  CHECK(isoCommandCodec(&record, nullptr, 8, ISOCODEC_DECODE, VT) == 0);
  CHECK(isoCommandCodec(nullptr, nullptr, 8, ISOCODEC_LENGTH, VT) == 0);
  uint8_t out[8];
  CHECK(isoCommandCodec(nullptr, out, sizeof out, ISOCODEC_ENCODE, VT) == 0);
}

TEST_CASE("function codes without a message give 0 in every direction and touch neither buffer") {
  std::vector<int> known;
  for (const Row& row : fixedRows()) known.push_back(row.bytes[0]);
  for (int code : {8, 34, 179, 96, 127}) known.push_back(code);  // the variable ones and the proprietary range
  for (int code = 0; code < 256; ++code) {
    const bool proprietary = code >= 96 && code <= 127;
    const bool listed = std::find(known.begin(), known.end(), code) != known.end();
    CAPTURE(code);
    Bytes message(16, 0x01);
    message[0] = static_cast<uint8_t>(code);
    for (uint32_t form : {ECU, VT}) {
      TIsoCommand record = sentinel();
      record.functionCode = static_cast<uint8_t>(code);
      const TIsoCommand before = record;
      const uint16_t decoded = decode(record, message, message.size(), form);
      if (listed || proprietary) continue;
      CHECK(decoded == 0);
      CHECK(sameRecord(record, before));
      CHECK(isoCommandCodec(&record, nullptr, 0, ISOCODEC_LENGTH, form) == 0);
      uint8_t out[16];
      std::memset(out, 0xAA, sizeof out);
      CHECK(encode(record, out, sizeof out, form) == 0);
      CHECK(Bytes(out, out + sizeof out) == Bytes(sizeof out, 0xAA));
    }
  }
}

TEST_CASE("the form counts by its low 8 bits") {
  TIsoCommand c;
  c.functionCode = 180;
  CHECK(isoCommandCodec(&c, nullptr, 0, ISOCODEC_LENGTH, 0x100) == 9);  // ECU form
  CHECK(isoCommandCodec(&c, nullptr, 0, ISOCODEC_LENGTH, 0x101) == 8);  // VT form
}

TEST_CASE("Change String Value carries its text after a 16-bit length and pads to 8 bytes only when encoding") {
  struct Case {
    const char* text;
    Bytes bytes;
    uint16_t lengthPass;
  };
  const Case cases[] = {
      {"", {179, 0x34, 0x12, 0, 0, FF, FF, FF}, 5},
      {"AB", {179, 0x34, 0x12, 2, 0, 'A', 'B', FF}, 7},
      {"ABC", {179, 0x34, 0x12, 3, 0, 'A', 'B', 'C'}, 8},
      {"ABCDEFGHIJ", {179, 0x34, 0x12, 10, 0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'}, 15},
  };
  for (const Case& k : cases) {
    const std::string text = k.text;
    CAPTURE(text);
    TIsoCommand c;
    c.functionCode = 179;
    c.changeStringValue.objectId = 0x1234;
    c.changeStringValue.length = static_cast<uint16_t>(std::strlen(k.text));
    c.changeStringValue.text = k.text;
    CHECK(isoCommandLength(c) == k.lengthPass);
    uint8_t out[32];
    REQUIRE(isoCommandEncode(c, out, sizeof out) == k.bytes.size());
    CHECK(Bytes(out, out + k.bytes.size()) == k.bytes);
    CHECK(c.changeStringValue.text == k.text);  // the caller's text stays the caller's

    // Decoding takes the message's own length: 5 + n, even when the frame was padded to 8.
    TIsoCommand d;
    REQUIRE(isoCommandDecode(d, k.bytes.data(), k.bytes.size()) == k.lengthPass);
    CHECK(d.changeStringValue.objectId == 0x1234);
    CHECK(d.changeStringValue.length == std::strlen(k.text));
    REQUIRE(d.changeStringValue.textOwned);
    CHECK(std::string(d.changeStringValue.text) == k.text);
    isoCommandRelease(d);
    CHECK(d.changeStringValue.text == nullptr);
    CHECK_FALSE(d.changeStringValue.textOwned);
    CHECK(isoCommandCodec(nullptr, const_cast<uint8_t*>(k.bytes.data()), k.bytes.size(), ISOCODEC_LENGTH, ECU) ==
          k.lengthPass);
  }
}

TEST_CASE("VT Change String Value carries its text after an 8-bit length") {
  const Bytes shortText = {8, 0x34, 0x12, 2, 'h', 'i', FF, FF};
  TIsoCommand d;
  REQUIRE(isoResponseDecode(d, shortText.data(), shortText.size()) == 6);
  CHECK(d.vtChangeStringValue.objectId == 0x1234);
  REQUIRE(d.vtChangeStringValue.textOwned);
  CHECK(std::string(d.vtChangeStringValue.text) == "hi");

  uint8_t out[16];
  std::memset(out, 0xAA, sizeof out);
  REQUIRE(isoResponseEncode(d, out, sizeof out) == 8);
  CHECK(Bytes(out, out + 9) == Bytes{8, 0x34, 0x12, 2, 'h', 'i', FF, FF, 0xAA});
  CHECK(isoResponseLength(d) == 6);
  isoCommandRelease(d);

  const Bytes longText = {8, 0x01, 0x00, 5, '1', '2', '3', '4', '5'};
  TIsoCommand e;
  REQUIRE(isoResponseDecode(e, longText.data(), longText.size()) == 9);
  CHECK(std::string(e.vtChangeStringValue.text) == "12345");
  isoCommandRelease(e);
}

TEST_CASE("a text whose length runs past the message is not read and nothing is allocated") {
  struct Case {
    const char* name;
    uint32_t form;
    Bytes bytes;
  };
  const Case cases[] = {
      {"8 claims 10 in 8 bytes", VT, {8, 0x34, 0x12, 10, 'a', 'b', 'c', 'd'}},
      {"8 claims 255 in 13 bytes", VT, {8, 0x34, 0x12, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"8 without its length byte", VT, {8, 0x34, 0x12}},
      {"179 claims 10 in 14 bytes", ECU, {179, 0x34, 0x12, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"179 claims 65535", ECU, {179, 0x34, 0x12, FF, FF, 1, 2, 3}},
      {"179 with half its length", ECU, {179, 0x34, 0x12, 10}},
      {"224 claims 2 labels in 15 bytes", VT, {224, 2, 'a', 'b', 'c', 'd', 'e', 'f', 'g', '1', '2', '3', '4', '5', '6'}},
      {"224 claims 255 labels in 8 bytes", VT, {224, 255, 1, 2, 3, 4, 5, 6}},
      {"224 without its count", VT, {224}},
  };
  for (const Case& k : cases) {
    const std::string name = k.name;
    CAPTURE(name);
    TIsoCommand record = sentinel();
    const TIsoCommand before = record;
    CHECK(decode(record, k.bytes, k.bytes.size(), k.form) == 0);
    CHECK(sameRecord(record, before));  // no pointer stored, so nothing to free or leak
  }
  // The length pass still says what the message would need, where its length field is there.
  CHECK(isoCommandCodec(nullptr, const_cast<uint8_t*>(cases[0].bytes.data()), 8, ISOCODEC_LENGTH, VT) == 14);
  CHECK(isoCommandCodec(nullptr, const_cast<uint8_t*>(cases[2].bytes.data()), 3, ISOCODEC_LENGTH, VT) == 0);
  CHECK(isoCommandCodec(nullptr, const_cast<uint8_t*>(cases[4].bytes.data()), 8, ISOCODEC_LENGTH, ECU) == 0);
}

TEST_CASE("a record that counts a text or labels it does not give is not encoded") {
  TIsoCommand c;
  c.functionCode = 179;
  c.changeStringValue.length = 4;
  uint8_t out[16];
  std::memset(out, 0xAA, sizeof out);
  CHECK(isoCommandEncode(c, out, sizeof out) == 0);
  c.functionCode = 8;
  c.vtChangeStringValue.length = 4;
  c.vtChangeStringValue.text = nullptr;
  CHECK(isoResponseEncode(c, out, sizeof out) == 0);
  c.functionCode = 224;
  c.getVersions.count = 2;
  c.getVersions.labels = nullptr;
  CHECK(isoResponseEncode(c, out, sizeof out) == 0);
  c.functionCode = 34;
  c.preferredAssignment.payloadLength = 3;
  c.preferredAssignment.payload = nullptr;
  CHECK(isoCommandEncode(c, out, sizeof out) == 0);
  CHECK(Bytes(out, out + sizeof out) == Bytes(sizeof out, 0xAA));
}

TEST_CASE("Get Versions response lists 7-character labels and the encoder frees an owned list") {
  const Bytes message = {224, 2, 'A', 'B', ' ', ' ', ' ', ' ', ' ', 'V', '1', '.', '0', '2', 'x', 'y'};
  TIsoCommand d;
  REQUIRE(isoResponseDecode(d, message.data(), message.size()) == 16);
  CHECK(d.functionCode == 224);
  REQUIRE(d.getVersions.count == 2);
  REQUIRE(d.getVersions.labelsOwned);
  CHECK(std::string(d.getVersions.labels[0].text) == "AB     ");  // trailing spaces kept
  CHECK(std::string(d.getVersions.labels[1].text) == "V1.02xy");
  CHECK(isoResponseLength(d) == 16);

  // Encoding a record that says 223 in the VT form writes the response code, then frees the list.
  d.functionCode = 223;
  uint8_t out[32];
  REQUIRE(isoResponseEncode(d, out, sizeof out) == 16);
  CHECK(Bytes(out, out + 16) == message);
  CHECK(d.getVersions.labels == nullptr);
  CHECK_FALSE(d.getVersions.labelsOwned);

  // The request: whatever the record says, the ECU form is 223 with no labels.
  TIsoCommand request;
  request.functionCode = 224;
  REQUIRE(isoCommandEncode(request, out, sizeof out) == 8);
  CHECK(out[0] == 223);
  TIsoCommand r = sentinel();
  REQUIRE(isoCommandDecode(r, message.data(), message.size()) == 8);
  CHECK(r.getVersions.count == 0);
  CHECK(r.getVersions.labels == nullptr);

  // A caller's list of shorter and longer labels: padded with spaces, cut at 7.
  TIsoVersionLabel labels[2] = {{"ab"}, {"1234567"}};
  TIsoCommand e;
  e.functionCode = 224;
  e.getVersions = {2, labels, false};
  REQUIRE(isoResponseEncode(e, out, sizeof out) == 16);
  CHECK(Bytes(out, out + 16) == Bytes{224, 2, 'a', 'b', ' ', ' ', ' ', ' ', ' ', '1', '2', '3', '4', '5', '6', '7'});
  CHECK(e.getVersions.labels == labels);  // not the codec's to free
}

TEST_CASE("Store Version pads a short label with spaces") {
  TIsoCommand c;
  c.functionCode = 208;
  std::memcpy(c.version.label.text, "AB", 3);
  uint8_t out[8];
  REQUIRE(isoCommandEncode(c, out, sizeof out) == 8);
  CHECK(Bytes(out, out + 8) == Bytes{208, 'A', 'B', ' ', ' ', ' ', ' ', ' '});
}

TEST_CASE("Preferred Assignment copies the caller's payload unpadded and decodes it as a view") {
  const uint8_t payload[] = {1, 0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A, 0x11, 0x22};
  TIsoCommand c;
  c.functionCode = 34;
  c.preferredAssignment.payloadLength = sizeof payload;
  c.preferredAssignment.payload = payload;
  CHECK(isoCommandLength(c) == 12);
  uint8_t out[16];
  std::memset(out, 0xAA, sizeof out);
  REQUIRE(isoCommandEncode(c, out, sizeof out) == 12);
  CHECK(out[0] == 34);
  CHECK(std::memcmp(out + 1, payload, sizeof payload) == 0);
  CHECK(out[12] == 0xAA);
  CHECK(isoCommandCodec(nullptr, out, 12, ISOCODEC_LENGTH, ECU) == 0);  // the length lives in the record only

  // The whole message is the assignment: the payload is the rest of it, not a stale count.
  TIsoCommand d;
  d.preferredAssignment.payloadLength = 999;
  REQUIRE(isoCommandDecode(d, out, 12) == 12);
  CHECK(d.preferredAssignment.payloadLength == sizeof payload);
  CHECK(d.preferredAssignment.payload == out + 1);
}

TEST_CASE("messages read in both forms take the reply's unused bytes into their error fields") {
  TIsoCommand d;
  const Bytes reply6 = {6, 0x34, 0x12, 3, 0x78, 0x56, 0xBC, 0x9A};
  REQUIRE(isoCommandDecode(d, reply6.data(), reply6.size()) == 8);
  CHECK(d.vtChangeActiveMask.errorCode == 3);
  CHECK(d.vtChangeActiveMask.faultyObjectId == 0x5678);
  CHECK(d.vtChangeActiveMask.faultyParentId == 0x9ABC);
  const Bytes reply168 = {168, 0x34, 0x12, 9, 1, 0, 0, 0};
  REQUIRE(isoCommandDecode(d, reply168.data(), reply168.size()) == 8);
  CHECK(d.changeNumericValue.errorCode == 9);
  CHECK(d.changeNumericValue.value == 1);
  // Hide/Show: only 1 shows.
  const Bytes hide = {160, 0x34, 0x12, 2, FF, FF, FF, FF};
  REQUIRE(isoCommandDecode(d, hide.data(), hide.size()) == 8);
  CHECK_FALSE(d.hideShowObject.show);
}

TEST_CASE("Auxiliary Input Type 2 Status leaves the receiver's sender field alone") {
  TIsoCommand d;
  d.auxInput2Status.sender = 0x0042;
  const Bytes status = {38, 0x22, 0x11, 0x44, 0x33, 0x66, 0x55, 2};
  REQUIRE(isoResponseDecode(d, status.data(), status.size()) == 8);
  CHECK(d.auxInput2Status.sender == 0x0042);
  CHECK(d.auxInput2Status.inputObjectId == 0x1122);
}

TEST_CASE("each pass over a Soft Key Activation logs its code and key number") {
  VtLogCapture capture("cEvent", LEV_INFO);
  const Bytes message = {0, 1, 0x34, 0x12, 0x78, 0x56, 9, FF};
  TIsoCommand d;
  REQUIRE(isoResponseDecode(d, message.data(), message.size()) == 8);
  uint8_t out[8];
  REQUIRE(isoCommandEncode(d, out, sizeof out) == 8);
  CHECK(isoCommandLength(d) == 8);
  CHECK(isoCommandCodec(nullptr, out, sizeof out, ISOCODEC_LENGTH, VT) == 8);  // without a record: nothing
  const Bytes button = {1, 1, 0x34, 0x12, 0x78, 0x56, 9, FF};
  REQUIRE(isoResponseDecode(d, button.data(), button.size()) == 8);
  CHECK(capture.lines() == std::vector<std::string>(3, "SoftKeyActivation: Code = 1, KeyNumber = 9"));
}

}  // TEST_SUITE
