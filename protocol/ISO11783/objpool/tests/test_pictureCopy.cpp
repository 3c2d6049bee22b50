// Copying a Picture Graphic's contents into another: every field, the data by value, and the displayed height that follows.
#include <doctest/doctest.h>

#include <vector>

#include "protocol/ISO11783/objpool/src/helpers/pictureCopy.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

TEST_SUITE("objpool") {
  TEST_CASE("a picture copy takes every field and its own bytes and keeps the target's id") {
    ObjectPool pool(1000, 10, true);
    pool.SetPictureScaling(isoobjPictureGraphic::kWholeFactors);
    const std::vector<uint8_t> data = {3, 7, 1, 9};  // two runs: 4 pixels
    auto* target = new isoobjPictureGraphic(&pool, 300, 1, 1, 1, data.data(), 2, 0, 1, 0);
    isoobjPictureGraphic source(nullptr, 301, 4, 2, 4, data.data(), 2, 5, 12, 8);
    REQUIRE(target->GetScalingFlags() == isoobjPictureGraphic::kWholeFactors);
    objpoolFinalizeCopyPicture(target, &source);
    CHECK(target->getObjectId() == 300);
    CHECK(target->GetWidth() == 8);
    CHECK(target->GetHeight() == 4);  // 2 x 8 / 4
    CHECK(target->GetActualWidth() == 4);
    CHECK(target->GetActualHeight() == 2);
    CHECK(target->GetFormat() == 2);
    CHECK(target->GetOptions() == 5);
    CHECK(target->GetTransparencyColour() == 12);
    CHECK(target->GetScalingFlags() == 0);  // the free-standing source's
    REQUIRE(target->GetRawDataSize() == 4);
    CHECK(target->GetRawData() != source.GetRawData());
    CHECK(std::vector<uint8_t>(target->GetRawData(), target->GetRawData() + 4) == data);

    // An empty source empties the target; null does nothing.
    const isoobjPictureGraphic empty(nullptr, 302, 0, 0, 0, nullptr, 0, 0, 1, 0);
    objpoolFinalizeCopyPicture(target, &empty);
    CHECK(target->GetRawDataSize() == 0);
    CHECK(target->GetRawData() == nullptr);
    CHECK(target->GetWidth() == 0);
    CHECK(target->GetHeight() == 0);
    objpoolFinalizeCopyPicture(target, nullptr);
    objpoolFinalizeCopyPicture(nullptr, &empty);
    CHECK(target->GetTransparencyColour() == 1);
  }
}
