// File-information record and option-flag helpers.
#include "platform/linux/base/src/files/fileInfo.h"

#include <doctest/doctest.h>

TEST_SUITE("base") {
TEST_CASE("TFileInfo folder test and flag word helpers") {
  CHECK(TFileInfo::isFolder(0x10));
  CHECK(TFileInfo::isFolder(0x11));
  CHECK_FALSE(TFileInfo::isFolder(0x01));
  CHECK_FALSE(TFileInfo::isFolder(0x04));
  CHECK(fileFlagsAllSet(0x05, 0x04));
  CHECK_FALSE(fileFlagsAllSet(0x05, 0x06));
  uint32_t word = 0x07;
  CHECK(fileFlagsClear(word, 0x02) == 0x05);
  CHECK(word == 0x05);
  CHECK(fileFlagsAndNot(0x0F, 0x05) == 0x0A);
  CHECK(fileFlagsOr(0x01, 0x04) == 0x05);
  CHECK(fileFlagsAnd(0x07, 0x0C) == 0x04);

  TFileInfo info;
  info.attributes = 0x10;
  info.size = 7;
  info.name = "x";
  TFileInfo copy = info;
  CHECK(copy == info);
  copy.clear();
  CHECK(copy == TFileInfo());
  CHECK(copy != info);
}
}
