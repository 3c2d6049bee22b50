// The push buttons: activations and their reactions and pictures, enabling, the Button under the pictures, the labels and the standard button.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "base/tests/logCapture.h"
#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/button/UtWidgetCustomButton.h"
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjButton.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"

using namespace UtObjPool;
using namespace widgetunit;

namespace {

// A button that writes down its reactions.
class TLoggingButton : public UtWidgetCustomButton {
public:
  TLoggingButton(ObjectPool& pool, const TCornerList& corners)
      : UtWidgetCustomButton(pool, "M", "ok", 96, 48, corners, 1, TStateStyle(), 2, TStateStyle(), 3, TStateStyle(), 4,
                             TStateStyle()) {}
  std::vector<std::string> reactions;
  void release() override { reactions.push_back("release"); }
  void press() override { reactions.push_back("press"); }
  void repeat() override { reactions.push_back("repeat"); }
  void abort() override { reactions.push_back("abort"); }
};

uint16_t shown(const UtWidgetCustomButton& b) {
  return b.getObjectPool().getObject<isoobjObjPointer>(b.getPointerId())->GetValue();
}
uint16_t picture(UtWidgetCustomButton& b, size_t state) { return b.getStatePicture(state).getObjectId(); }

// A font of 8 x 12 dots (size code 2).
uint16_t idOfFont(ObjectPool& pool) { return idOf(makeObject<isoobjFontAttrib>(pool, "font", ISO_COLOUR{0}, 2u, 0u, 0u)); }

std::string text(const isoobjStringVariable* v) {
  return std::string(reinterpret_cast<const char*>(v->getValue()), v->getLength());
}

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("press, hold and release call the reactions first and then show the pictures") {
    TUnitVt vt;
    TLoggingButton b(vt.pool, {});
    const uint16_t id = b.getVtButtonId();
    struct Step {
      uint16_t id;
      uint8_t code;
      int result;
      size_t picture;
    };
    const Step steps[] = {
        {id, 1, 1, 1}, {id, 2, 3, 1}, {id, 2, 3, 1}, {id, 0, 2, 0},  // pressed, held twice, released
        {id, 1, 1, 1}, {id, 3, 4, 0},                                 // pressed, aborted
        {static_cast<uint16_t>(id + 1), 1, 0, 0},                     // another object
        {id, 4, 0, 0},                                                // an unknown code
    };
    for (const Step& s : steps) {
      CAPTURE(int(s.code));
      CHECK(b.handleActivation(s.id, s.code) == s.result);
      CHECK(shown(b) == picture(b, s.picture));
    }
    CHECK(b.reactions == std::vector<std::string>{"press", "repeat", "repeat", "release", "press", "abort"});
  }

  TEST_CASE("a disabled button ignores activations and keeps its pressed state") {
    TUnitVt vt;
    TLoggingButton b(vt.pool, {});
    const uint16_t id = b.getVtButtonId();
    b.handleActivation(id, 1);
    b.setEnabled(0);
    CHECK_FALSE(b.isEnabled());
    CHECK(shown(b) == picture(b, 3));
    CHECK(b.getStatePicture(3).getName() == "ok_DisabledPressed");
    CHECK(b.handleActivation(id, 0) == 0);
    CHECK(shown(b) == picture(b, 3));
    b.setEnabled(1);
    CHECK(shown(b) == picture(b, 1));
    b.setEnabled(2);  // only 1 enables
    CHECK_FALSE(b.isEnabled());
    b.setPressed(false);
    CHECK(shown(b) == picture(b, 2));
    CHECK(b.reactions == std::vector<std::string>{"press"});
  }

  TEST_CASE("the Button lies under the pictures, inset by the first corner or by 2") {
    struct Case {
      TCornerList corners;
      uint16_t w, h;
      int16_t at;
    };
    const Case cases[] = {
        {{}, 94, 46, 1},
        {{TStateStyleEntry(255, TStateStyleEntry::kRound, TIsoSize(6, 6))}, 90, 42, 3},
    };
    for (const Case& c : cases) {
      CAPTURE(c.w);
      TUnitVt vt;
      TLoggingButton b(vt.pool, c.corners);
      auto* button = vt.pool.getObject<isoobjButton>(b.getVtButtonId());
      REQUIRE(button != nullptr);
      CHECK(button->GetWidth() == c.w);
      CHECK(button->GetHeight() == c.h);
      TIsoPos at;
      CHECK(b.getMainObject()->GetChildAt(0, &at) == b.getVtButtonId());
      CHECK(at == TIsoPos(c.at, c.at));
      CHECK(b.getMainObject()->GetChildAt(1) == b.getPointerId());
      CHECK(GuiObjectIdList::instance().getEntry("M", "ok") == std::to_string(b.getVtButtonId()));
    }
  }

  TEST_CASE("on the VT the new picture goes out with the next send, the pictures' own changes too") {
    TUnitVt vt;
    TLoggingButton b(vt.pool, {});
    b.refresh(true);
    vt.upload();
    size_t from = vt.mark();
    b.handleActivation(b.getVtButtonId(), 1);
    b.getStatePicture(1).setHighlightColour(9);
    CHECK(b.refresh(true));
    const std::vector<Bytes> sent = vt.since(from);
    REQUIRE(sent.size() == 2);
    CHECK(sent[0] == numericValue(b.getPointerId(), picture(b, 1)));
    // The picture's fill colour: a Change Attribute of its Fill Attributes object.
    CHECK(sent[1][0] == 175);
    CHECK((sent[1][1] | sent[1][2] << 8) == b.getStatePicture(1).getFillAttributesId());
    from = vt.mark();
    CHECK(b.refresh(true));
    CHECK(vt.since(from).empty());
  }

  TEST_CASE("labels: one variable of fixed length in every picture, texts cut and padded as the VT does") {
    TUnitVt vt;
    const uint16_t fontId = idOfFont(vt.pool);
    TLoggingButton b(vt.pool, {});
    b.createLabels(fontId, fontId, fontId, 0xFFFF);  // the last is no font: that label is not made
    const uint16_t firstVariable = b.getLabelVariableId();
    b.createLabels(fontId, fontId, fontId, fontId);  // once only
    CHECK(b.getLabelVariableId() == firstVariable);
    CHECK(b.getLabelId(3) == kNoId);
    auto* font = vt.pool.getObject<isoobjFontAttrib>(fontId);
    auto* label = vt.pool.getObject<isoobjOutputString>(b.getLabelId(0));
    REQUIRE(label != nullptr);
    // Centred in the picture's inner object (96 x 48 without a frame).
    CHECK(label->GetWidth() == 96);
    CHECK(label->GetHeight() == font->GetCharHeight());
    TIsoPos at;
    b.getStatePicture(0).getInnerObject()->GetChildAt(0, &at);
    CHECK(at == TIsoPos(0, static_cast<int16_t>((48 - font->GetCharHeight()) / 2)));
    auto* variable = vt.pool.getObject<isoobjStringVariable>(b.getLabelVariableId());
    REQUIRE(variable != nullptr);
    const uint16_t length = static_cast<uint16_t>(96 / font->GetCharWidth());
    CHECK(variable->getLength() == length);

    // Before the upload: local objects only, and false.
    CHECK_FALSE(b.setLabelText("OK"));
    CHECK(label->GetVariableReference() == b.getLabelVariableId());
    CHECK(text(variable) == "OK" + std::string(length - 2, ' '));
    b.refresh(true);
    vt.upload();
    size_t from = vt.mark();
    const std::string tooLong(length + 5, 'x');
    CHECK(b.setLabelText(tooLong));
    const std::vector<Bytes> sent = vt.since(from);
    CHECK(text(variable) == std::string(length, 'x'));
    // Three labels: a string value and a variable reference each.
    REQUIRE(sent.size() == 6);
    CHECK(sent[0][0] == 179);
    CHECK(sent[0][3] == length);  // the text's length, cut to the variable's
    CHECK(sent[1] == attribute(b.getLabelId(0), 6, b.getLabelVariableId()));

    // A UTF-16 label goes with its zero bytes.
    from = vt.mark();
    const std::string wide("\xFF\xFE\xA9\x03\x41\x00", 6);
    CHECK(b.setLabelText(wide));
    REQUIRE_FALSE(vt.since(from).empty());
    CHECK(vt.since(from)[0] == Bytes{179, static_cast<uint8_t>(b.getLabelVariableId()),
                                     static_cast<uint8_t>(b.getLabelVariableId() >> 8), 6, 0, 0xFF, 0xFE, 0xA9, 0x03,
                                     0x41, 0x00});

    // Another variable for every label; 65535 with no text changes nothing.
    from = vt.mark();
    CHECK(b.setLabel(4242, "ignored"));
    CHECK(vt.since(from) == std::vector<Bytes>{attribute(b.getLabelId(0), 6, 4242), attribute(b.getLabelId(1), 6, 4242),
                                               attribute(b.getLabelId(2), 6, 4242)});
    from = vt.mark();
    CHECK(b.setLabel(0xFFFF, ""));
    CHECK(vt.since(from).empty());
    vt.link->refuseSends = true;
    CHECK_FALSE(b.setLabelText("no"));
    vt.link->refuseSends = false;
  }

  TEST_CASE("the default reactions log only when their category is on at debug level") {
    TUnitVt vt;
    UtWidgetCustomButton b(vt.pool, "M", "plain", 40, 20, {}, 1, TStateStyle(), 2, TStateStyle(), 3, TStateStyle(), 4,
                           TStateStyle());
    TestFolder folder;
    std::string quiet, loud;
    {
      StdoutCapture capture(folder.file("quiet.txt"));
      b.handleActivation(b.getVtButtonId(), 0);
      quiet = capture.finish();
    }
    Cdebug::getInstance().setRuleLevel("cTRV", LEV_DEBUG, true);
    {
      StdoutCapture capture(folder.file("loud.txt"));
      b.handleActivation(b.getVtButtonId(), 0);
      loud = capture.finish();
    }
    Cdebug::getInstance().setRuleLevel("cTRV", LEV_DEBUG, false);
    CHECK(quiet.find("release") == std::string::npos);
    CHECK(loud.find("[cTRV]") != std::string::npos);
    CHECK(loud.find("release()") != std::string::npos);
  }

  TEST_CASE("the standard button takes the style guide's colours, borders, corners and fonts") {
    TUnitVt vt;
    auto* guide = new UtObjStyleGuide(vt.pool);  // the pool owns it
    REQUIRE(guide->setup());
    const UtObjStyleGuide::TButtonStyle& style = guide->getButtonStyle();
    UtWidgetButton b(vt.pool, "M", "std", style.size.width, style.size.height, 1);
    for (size_t i = 0; i < 4; ++i) CHECK(b.getStatePicture(i).getNormalColour() == style.colour[i]);
    REQUIRE(b.getLabelId(0) != kNoId);
    CHECK(vt.pool.getObject<isoobjOutputString>(b.getLabelId(0))->GetFontAttributes() == style.fontIds[0]);
    const uint16_t inset = style.corners.empty() ? 2 : style.corners.front().size.width;
    CHECK(vt.pool.getObject<isoobjButton>(b.getVtButtonId())->GetWidth() == style.size.width - inset);
    UtWidgetButton bare(vt.pool, "M", "bare", 40, 20, 0);
    CHECK(bare.getLabelVariableId() == kNoId);
  }
}
