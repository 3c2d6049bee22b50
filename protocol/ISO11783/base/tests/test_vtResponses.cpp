// The VT's responses: what each repeats of the working set's command, and the query answers.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "protocol/ISO11783/base/src/vt/vtResponses.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t FF = 0xFF;

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("a command decoded in the ECU form turns into the VT's response with the error code") {
  struct Case {
    const char* name;
    Bytes command;
    Bytes response;
  };
  const Case cases[] = {
      {"hide", {160, 0x34, 0x12, 0, FF, FF, FF, FF}, {160, 0x34, 0x12, 0, 3, FF, FF, FF}},
      {"numeric value", {168, 0x34, 0x12, FF, 0x78, 0x56, 0x34, 0x12}, {168, 0x34, 0x12, 3, 0x78, 0x56, 0x34, 0x12}},
      {"size", {166, 0x34, 0x12, 0x40, 0x01, 0xF0, 0x00, FF}, {166, 0x34, 0x12, 3, FF, FF, FF, FF}},
      {"active mask", {173, 0x01, 0x00, 0x78, 0x56, FF, FF, FF}, {173, 0x78, 0x56, 3, FF, FF, FF, FF}},
      {"soft key mask", {174, 1, 0x34, 0x12, 0x78, 0x56, FF, FF}, {174, 0x34, 0x12, 0x78, 0x56, 3, FF, FF}},
      {"list item", {177, 0x34, 0x12, 2, 0x78, 0x56, FF, FF}, {177, 0x34, 0x12, 2, 0x78, 0x56, 3, FF}},
      {"string value", {179, 0x34, 0x12, 2, 0, 'o', 'k', FF}, {179, FF, FF, 0x34, 0x12, 3, FF, FF}},
      {"child position", {180, 0x34, 0x12, 0x78, 0x56, 1, 0, 2, 0}, {180, 0x34, 0x12, 0x78, 0x56, 3, FF, FF}},
      {"polygon scale", {183, 0x34, 0x12, 0x40, 0x01, 0xF0, 0x00, FF}, {183, 0x34, 0x12, 0x40, 0x01, 0xF0, 0x00, 3}},
      {"delete pool", {178, FF, FF, FF, FF, FF, FF, FF}, {178, 3, FF, FF, FF, FF, FF, FF}},
      {"end of pool", {18, FF, FF, FF, FF, FF, FF, FF}, {18, 3, FF, FF, FF, FF, 0, FF}},
      {"store version", {208, 'V', '1', ' ', ' ', ' ', ' ', ' '}, {208, FF, FF, FF, FF, 3, FF, FF}},
  };
  for (const Case& k : cases) {
    const std::string name = k.name;
    CAPTURE(name);
    TIsoCommand command;
    REQUIRE(isoCommandDecode(command, k.command.data(), k.command.size()) != 0);
    TIsoCommand response;
    REQUIRE(IsoVtResponse::responseTo(command, 3, response));
    isoCommandRelease(command);
    CHECK(IsoVtResponse::encodeVtMessage(response) == k.response);
  }

  TIsoCommand notACommand;
  notACommand.functionCode = IsoVtCode::kSoftKeyActivation;
  TIsoCommand untouched;
  untouched.functionCode = 77;
  CHECK_FALSE(IsoVtResponse::responseTo(notACommand, 0, untouched));
  CHECK(untouched.functionCode == 77);
}

TEST_CASE("the VT answers its property queries from its properties") {
  IsoVtResponse::TVtProperties vt;
  vt.vtVersion = 3;
  vt.enoughMemory = false;
  struct Case {
    uint8_t code;
    Bytes answer;
  };
  const Case cases[] = {
      {192, {192, 3, 1, FF, FF, FF, FF, FF}},
      {194, {194, 0, FF, FF, 60, 32, 64, 6}},
      {195, {195, FF, FF, FF, FF, 0xFF, 0x7F, 0x8F}},
      {199, {199, 1, 2, 0x0F, 0xE0, 0x01, 0xE0, 0x01}},
  };
  for (const Case& k : cases) {
    CAPTURE(int(k.code));
    TIsoCommand query;
    query.functionCode = k.code;
    TIsoCommand answer;
    REQUIRE(IsoVtResponse::queryResponse(query, vt, answer));
    CHECK(IsoVtResponse::encodeVtMessage(answer) == k.answer);
  }
  TIsoCommand other;
  other.functionCode = 160;
  TIsoCommand answer;
  CHECK_FALSE(IsoVtResponse::queryResponse(other, vt, answer));
}

}  // TEST_SUITE
