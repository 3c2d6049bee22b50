// Soft keys at the pool: the two keys behind the pointer, hide and show as one command each, the records, the GUI id list and the key's activations as signals.
#include <doctest/doctest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/tests/logCapture.h"
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"
#include "protocol/ISO11783/UtWidget/src/softkey/UtWidgetCustomSoftkey.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjKey.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"

using namespace UtObjPool;
using namespace widgetunit;

namespace {

bool keyActivation(uint16_t id, uint8_t code) {
  TIsoCommand c;
  c.functionCode = IsoVtCode::kSoftKeyActivation;
  c.keyActivation.objectId = id;
  c.keyActivation.activationCode = code;
  return IsoVtCmd::CommandForwarder::instance().forward(c, 4);
}

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("a soft key: pointer on the real key, a blank key of code 255, the content box in the real key") {
    TUnitVt vt;
    UtWidgetCustomSoftkey key(vt.pool, "Main", "skStart", 7, 3);
    REQUIRE(key.getObjectId() == key.getPointerId());
    REQUIRE(key.getMainObject() == nullptr);
    auto* real = vt.pool.getObject<isoobjKey>(key.getKeyId());
    auto* blank = vt.pool.getObject<isoobjKey>(key.getBlankKeyId());
    REQUIRE(real != nullptr);
    REQUIRE(blank != nullptr);
    CHECK(real->GetKeyCode() == 7);
    CHECK(blank->GetKeyCode() == 255);
    CHECK(real->GetBackgroundColour() == 3);
    CHECK(blank->GetBackgroundColour() == 3);
    CHECK(vt.pool.getObject<isoobjObjPointer>(key.getPointerId())->GetValue() == key.getKeyId());
    CHECK(key.isVisible());
    // The inner container is the VT's soft-key size, inside the real key.
    REQUIRE(key.getInnerObject() != nullptr);
    CHECK(key.getInnerObject()->getSize() == TIsoSize(80, 80));
    CHECK(real->HasChild(key.getInnerObjectId()));
    CHECK(GuiObjectIdList::instance().getEntry("Main", "skStart") == std::to_string(key.getKeyId()));

    // Built: the records count as sent; on the VT hide and show are one command each.
    CHECK(key.refresh(true));
    vt.upload();
    size_t from = vt.mark();
    CHECK(key.refresh(true));
    CHECK(vt.since(from).empty());
    key.hide();
    key.hide();
    CHECK_FALSE(key.isVisible());
    CHECK(vt.pool.getObject<isoobjObjPointer>(key.getPointerId())->GetValue() == key.getBlankKeyId());
    CHECK(key.refresh(true));
    CHECK(key.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{numericValue(key.getPointerId(), key.getBlankKeyId())});
    from = vt.mark();
    key.show();
    key.hide();
    key.show();
    CHECK(key.isVisible());
    CHECK(key.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{numericValue(key.getPointerId(), key.getKeyId())});
  }

  TEST_CASE("a key never refreshed while built sends its records once: colour to both keys, the code to the real one") {
    TUnitVt vt;
    vt.upload();
    UtWidgetCustomSoftkey key(vt.pool, "Main", "late", 9, 12);
    const size_t from = vt.mark();
    CHECK(key.refresh(true));
    CHECK(key.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{changeSize(key.getInnerObjectId(), 80, 80),
                                               numericValue(key.getPointerId(), key.getKeyId()),
                                               attribute(key.getKeyId(), 1, 12), attribute(key.getBlankKeyId(), 1, 12),
                                               attribute(key.getKeyId(), 2, 9)});
  }

  TEST_CASE("the real key's activations become the four signals; the blank key's and other codes nothing") {
    TUnitVt vt;
    auto key = std::make_unique<UtWidgetCustomSoftkey>(vt.pool, "Main", "sk", 1, 0);
    key->setUserValue(5);
    std::vector<std::string> seen;
    libbase::Slot<> pressed([&] { seen.push_back("pressed"); });
    libbase::Slot<> held([&] { seen.push_back("held"); });
    libbase::Slot<> released([&] { seen.push_back("released"); });
    libbase::Slot<> aborted([&] { seen.push_back("aborted"); });
    libbase::Slot<int> activated([&](int v) { seen.push_back("activated " + std::to_string(v)); });
    key->pressed.connect(&pressed);
    key->held.connect(&held);
    key->released.connect(&released);
    key->aborted.connect(&aborted);
    key->m_pressedValueSignal.connect(&activated);

    for (const uint8_t code : {1, 2, 2, 0, 1, 3, 4}) CHECK(keyActivation(key->getKeyId(), code));
    CHECK(seen == std::vector<std::string>{"pressed", "held", "held", "activated 5", "released", "pressed",
                                           "aborted"});
    seen.clear();
    for (const uint8_t code : {0, 1, 2, 3}) CHECK_FALSE(keyActivation(key->getBlankKeyId(), code));
    CHECK_FALSE(keyActivation(key->getPointerId(), 0));
    CHECK(seen.empty());
    // A destroyed key leaves no handler behind.
    const uint16_t id = key->getKeyId();
    key.reset();
    CHECK_FALSE(keyActivation(id, 0));
  }

  TEST_CASE("the standard soft key takes the style guide's colour; without free ids nothing is made") {
    TUnitVt vt;
    auto* guide = new UtObjStyleGuide(vt.pool);
    guide->setup();
    UtWidgetSoftkey key(vt.pool, "Main", "std", 4);
    CHECK(vt.pool.getObject<isoobjKey>(key.getKeyId())->GetBackgroundColour() == guide->getSoftkeyColour());

    while (vt.pool.GetFreeObjectId() != kNoId) {
    }
    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    UtWidgetCustomSoftkey none(vt.pool, "Main", "none", 4, 1);
    const std::string log = capture.finish();
    CHECK(none.getKeyId() == kNoId);
    CHECK(none.getBlankKeyId() == kNoId);
    CHECK(vt.pool.getObject<isobaseObj>(kNoId) == nullptr);
    size_t lines = 0;
    for (size_t at = log.find("No free object id left"); at != std::string::npos; at = log.find("No free object id left", at + 1))
      ++lines;
    CHECK(lines == 1);
    none.hide();
    CHECK(none.refresh(true));
  }
}
