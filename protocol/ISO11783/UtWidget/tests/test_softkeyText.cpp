// The caption soft key: a centred caption in the style guide's small font filling the key's content box, sent with the key, and the key's result that counts the caption's.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/softkeyText/UtWidgetSoftkeyText.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjKey.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"

using namespace UtObjPool;
using namespace widgetunit;

namespace {

// Change String Value as the VT gets it: id, 16-bit length, the bytes.
Bytes stringValue(uint16_t id, const std::string& text) {
  Bytes out{179, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(text.size()),
            static_cast<uint8_t>(text.size() >> 8)};
  out.insert(out.end(), text.begin(), text.end());
  while (out.size() < 8) out.push_back(0xFF);
  return out;
}

std::string variableText(ObjectPool& pool, uint16_t id) {
  const auto* v = pool.getObject<isoobjStringVariable>(id);
  REQUIRE(v != nullptr);
  return std::string(reinterpret_cast<const char*>(v->getValue()), v->getLength());
}

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("the caption fills the key's content box, centred, in the style guide's small font") {
    TUnitVt vt;
    auto* guide = new UtObjStyleGuide(vt.pool);
    guide->setup();
    UtWidgetSoftkeyText key(vt.pool, "DebugLog", "skExit", "Exit", 6);
    const UtWidgetCustomStringValue& caption = key.getCaption();
    CHECK(caption.getName() == "skExit_Caption");
    CHECK(caption.getMaskName() == "DebugLog");
    CHECK(vt.pool.getObject<isoobjKey>(key.getKeyId())->GetKeyCode() == 6);
    CHECK(caption.getSize() == key.getInnerSize());
    CHECK(key.getInnerObject()->GetChildPosition(caption.getObjectId()) == TIsoPos(0, 0));
    CHECK(caption.getFontAttributesId() == guide->getCaptionFontId());
    CHECK(caption.hasSharedFont());
    CHECK(vt.pool.getObject<isoobjFontAttrib>(caption.getFontAttributesId())->getFontSize() == 0);
    const auto* output = vt.pool.getObject<isoobjOutputString>(caption.getOutputStringId());
    REQUIRE(output != nullptr);
    CHECK(output->GetJustification() == 5);  // middle, middle
    CHECK(variableText(vt.pool, caption.getStringVariableId()) == "Exit");
  }

  TEST_CASE("caption and key changes go out at the key's refresh, each once") {
    TUnitVt vt;
    (new UtObjStyleGuide(vt.pool))->setup();
    UtWidgetSoftkeyText key(vt.pool, "DebugLog", "skExit", "Exit", 6);
    CHECK(key.refresh(true));
    vt.upload();
    size_t from = vt.mark();
    CHECK(key.refresh(true));
    CHECK(vt.since(from).empty());
    key.getCaption().setValue("Quit");
    key.hide();
    CHECK(key.refresh(true));
    CHECK(key.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{numericValue(key.getPointerId(), key.getBlankKeyId()),
                                               stringValue(key.getCaption().getStringVariableId(), "Quit")});
  }

  TEST_CASE("the key's result is false when the caption could not send, though the key sent its own") {
    TUnitVt vt;
    (new UtObjStyleGuide(vt.pool))->setup();
    UtWidgetSoftkeyText key(vt.pool, "DebugLog", "skExit", "Exit", 6);
    CHECK(key.refresh(true));
    vt.upload();
    // Commands wait in the queue and it was not drained since the caption last sent.
    vt.link->lowCount = 5;
    key.getCaption().setValue("Stop");
    key.hide();
    size_t from = vt.mark();
    CHECK_FALSE(key.sendChanges());
    CHECK(vt.since(from) == std::vector<Bytes>{numericValue(key.getPointerId(), key.getBlankKeyId())});
    // Once the queue moved on, the caption follows and the result is true again.
    ++vt.link->lowDrains;
    from = vt.mark();
    CHECK(key.sendChanges());
    CHECK(vt.since(from) == std::vector<Bytes>{stringValue(key.getCaption().getStringVariableId(), "Stop")});
  }
}
