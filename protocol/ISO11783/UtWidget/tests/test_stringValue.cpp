// The string value widget at the pool: justification and options by the VT, the variable's fixed length, translations and language changes, input from the VT, copies, code pages and fonts, and a pool without ids.
#include <doctest/doctest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "base/tests/logCapture.h"
#include "protocol/ISO11783/UtWidget/src/string/UtWidgetCustomStringValue.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/catalogue.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/base/src/names/isoName.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"
#include "protocol/ISO11783/objpool/src/list/isoItem.h"

using namespace UtObjPool;
using namespace widgetunit;
using widgettest::TCatalogue;

namespace {

// Change String Value as the VT gets it: id, 16-bit length, the bytes.
Bytes stringValue(uint16_t id, const std::string& text) {
  Bytes out{179, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(text.size()),
            static_cast<uint8_t>(text.size() >> 8)};
  out.insert(out.end(), text.begin(), text.end());
  while (out.size() < 8) out.push_back(0xFF);
  return out;
}

std::string variableText(const UtWidgetCustomStringValue& w) {
  const auto* v = w.getObjectPool().getObject<isoobjStringVariable>(w.getStringVariableId());
  REQUIRE(v != nullptr);
  return std::string(reinterpret_cast<const char*>(v->getValue()), v->getLength());
}

isoobjOutputString& outputOf(const UtWidgetCustomStringValue& w) {
  auto* o = w.getObjectPool().getObject<isoobjOutputString>(w.getOutputStringId());
  REQUIRE(o != nullptr);
  return *o;
}

uint64_t ownMakerName() { return TIsoName(0xA0001D00u, uint32_t{isoOwnManufacturerCode()} << 21).toU64(); }

// A VT message as the forwarder gets it from the VT client.
void fromVt(const TIsoCommand& command, int32_t vtVersion = 4) {
  IsoVtCmd::CommandForwarder::instance().forward(command, vtVersion);
}
void vtEnteredText(uint16_t id, const std::string& text) {
  TIsoCommand c;
  c.functionCode = IsoVtCode::kVtChangeStringValue;
  c.vtChangeStringValue.objectId = id;
  c.vtChangeStringValue.text = const_cast<char*>(text.c_str());
  c.vtChangeStringValue.length = static_cast<uint8_t>(text.size());
  fromVt(c);
}
void vtSelected(uint16_t id, uint8_t selection, uint8_t open) {
  TIsoCommand c;
  c.functionCode = IsoVtCode::kVtSelectInputObject;
  c.vtSelectInputObject.objectId = id;
  c.vtSelectInputObject.selection = selection;
  c.vtSelectInputObject.openForInput = open;
  fromVt(c);
}
void vtLanguage() {
  TIsoLanguageInfo info;
  info.languageCode = 'f' | 'r' << 8;
  IsoVtCmd::LangCommandForwarder::instance().forward(info, true);
}

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("justification and options follow the VT's version and maker") {
    struct TCase {
      uint8_t version;
      bool ownMaker;
      unsigned lines;
      uint8_t justification;  // as built
      uint8_t options;
      unsigned position;      // then setJustification
      unsigned record;
    };
    const TCase cases[] = {
        {3, false, 1, 2, 1, 4, 1},   // no vertical part on an old VT of another maker
        {3, false, 2, 2, 3, 8, 2},   // wrapping, but not on hyphens
        {3, true, 2, 6, 3, 6, 8},    // the own maker's VT 3 has the vertical part, not hyphens
        {4, false, 1, 6, 1, 6, 8},
        {4, false, 2, 6, 7, 9, 6},   // a position past 8 keeps the value
    };
    for (const TCase& c : cases) {
      CAPTURE(c.version);
      CAPTURE(c.ownMaker);
      CAPTURE(c.lines);
      TUnitVt vt(c.version);
      if (c.ownMaker) vt.pool.SetVtName(ownMakerName());
      UtWidgetCustomStringValue w(vt.pool, "Mask", "text", 120, 40, ISO_COLOUR{0}, 10, c.lines, kNoId);
      CHECK(outputOf(w).GetJustification() == c.justification);
      CHECK(outputOf(w).GetOptions() == c.options);
      w.setJustification(c.position);
      CHECK(outputOf(w).GetJustification() == c.record);  // the local object follows the record
      CHECK(w.refresh(true));  // commits while the pool is built
      vt.upload();
      const size_t from = vt.mark();
      CHECK(w.refresh(true));
      CHECK(vt.since(from).empty());  // the upload carried it
      w.setJustification(0);
      CHECK(w.refresh(true));
      CHECK(vt.since(from) == std::vector<Bytes>{attribute(w.getOutputStringId(), 7, 0)});
    }
  }

  TEST_CASE("the variable takes the longest text set while the pool is built and keeps that length") {
    TUnitVt vt;
    UtWidgetCustomStringValue w(vt.pool, "Mask", "text", 120, 20, ISO_COLOUR{0}, 10, 1, kNoId);
    w.setValue("ab");
    w.setValue("abcdef");
    w.setValue("xy");  // never shrinks
    CHECK(variableText(w) == "xy    ");
    w.refresh(true);
    vt.upload();
    size_t from = vt.mark();
    w.setValue("12345678");
    CHECK(variableText(w) == "123456");
    CHECK(w.getValue() == "12345678");
    CHECK(w.refresh(true));
    w.setValue("Z");
    CHECK(w.refresh(true));
    w.setValue("Z");  // the same text again sends nothing
    CHECK(w.refresh(true));
    CHECK(vt.since(from) ==
          std::vector<Bytes>{stringValue(w.getStringVariableId(), "123456"), stringValue(w.getStringVariableId(), "Z     ")});
  }

  TEST_CASE("translated texts: the key stays, setValue leaves the mode, a language change goes up as a sub pool") {
    TCatalogue catalogue("de");
    TUnitVt vt;
    UtWidgetCustomStringValue w(vt.pool, "Mask", "text", 200, 20, ISO_COLOUR{0}, 20, 1, kNoId);
    w.setValueTranslate("Pressure");
    CHECK(variableText(w) == "Druck");
    CHECK(w.getValue() == "Pressure");
    CHECK(w.isTranslated());
    // A context: the catalogue's context form; a key it lacks shows without the context.
    w.setValueTranslateArg("Ok", "button");
    CHECK(w.getValue() == std::string("button\x04Ok"));
    CHECK(variableText(w).substr(0, 6) == "Jawohl");
    w.setValueTranslateArg("Cancel", "button");
    CHECK(variableText(w).substr(0, 6) == "Cancel");
    w.setValueTranslateArg("Nozzles", "");
    CHECK(w.getValue() == "Nozzles");
    // Plain text shown before as the key still enters the translated mode.
    w.setValue("Width");
    CHECK_FALSE(w.isTranslated());
    w.setValueTranslate("Width");
    CHECK(w.isTranslated());
    CHECK(variableText(w) == "Arbeitsbreite des Gest\xe4nges");  // the longest so far: 27 bytes in Latin-1
    w.setValueTranslate("Pressure");
    w.refresh(true);
    vt.upload();

    // After the upload: no command for the new text, the grown variable waits for the sub pool.
    const size_t from = vt.mark();
    catalogue.use("fr");
    vtLanguage();
    CHECK(variableText(w).substr(0, 8) == "Pression");
    CHECK(w.refresh(true));
    CHECK(vt.since(from).empty());
    CHECK(vt.pool.GetPendingUploadIds() == std::vector<uint16_t>{w.getStringVariableId()});

    // Plain again: a language change leaves the text alone.
    w.setValue("fixed");
    CHECK(w.refresh(true));
    catalogue.use("de");
    vtLanguage();
    CHECK(variableText(w).substr(0, 5) == "fixed");
    CHECK(w.getSentText() == variableText(w));
  }

  TEST_CASE("copyValue takes the other widget's mode: a translated key stays a key") {
    TCatalogue catalogue("de");
    TUnitVt vt;
    UtWidgetCustomStringValue a(vt.pool, "Mask", "a", 200, 20, ISO_COLOUR{0}, 20, 1, kNoId);
    UtWidgetCustomStringValue b(vt.pool, "Mask", "b", 200, 20, ISO_COLOUR{0}, 20, 1, kNoId);
    a.setValueTranslateArg("Ok", "button");
    b.copyValue(a);
    CHECK(b.isTranslated());
    CHECK(variableText(b).substr(0, 6) == "Jawohl");
    catalogue.use("fr");
    vtLanguage();
    CHECK(variableText(b).substr(0, 8) == "D'accord");
    a.setValue("plain");
    b.copyValue(a);
    CHECK_FALSE(b.isTranslated());
    CHECK(variableText(b).substr(0, 5) == "plain");
  }

  TEST_CASE("input: the Input String under the text, the select states, texts from the VT not sent back") {
    TUnitVt vt;
    UtWidgetCustomStringValue w(vt.pool, "Mask", "name", 120, 20, ISO_COLOUR{0}, 10, 1, kNoId);
    UtWidgetCustomStringValue other(vt.pool, "Mask", "label", 60, 20, ISO_COLOUR{0}, 10, 1, kNoId);
    w.setValue("abcdefgh");
    w.setUserValue(42);
    w.addInput(nullptr, nullptr);
    const uint16_t input = w.getInputStringId();
    REQUIRE(input != kNoId);
    const auto* field = vt.pool.getObject<isoobjInputString>(input);
    REQUIRE(field != nullptr);
    CHECK(field->GetVariableReference() == w.getStringVariableId());
    CHECK(field->GetWidth() == 120);
    CHECK(w.getMainObject()->GetFirstChild()->childId == input);  // drawn beneath the text
    CHECK(GuiObjectIdList::instance().getEntry("Mask", "name") == std::to_string(input));

    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    w.addInput(nullptr, nullptr);  // once only
    CHECK(w.getInputStringId() == input);
    other.addInput(&other, &w);
    w.refresh(true);
    other.refresh(true);
    vt.upload();
    UtWidgetCustomStringValue late(vt.pool, "Mask", "late", 60, 20, ISO_COLOUR{0}, 10, 1, kNoId);
    late.addInput(nullptr, nullptr);
    const std::string log = capture.finish();
    CHECK(log.find("Cannot create input at this time. State: 1, pObj: ") != std::string::npos);
    CHECK(log.find("Cannot create input at this time. State: 3, pObj: ") != std::string::npos);
    CHECK(late.getInputStringId() == kNoId);

    // Selected or opened: the inner object (with the Output String) goes; deselected: back.
    size_t from = vt.mark();
    for (const uint8_t open : {uint8_t{0}, uint8_t{1}}) {
      vtSelected(input, 1, open);
      CHECK(w.getInnerObject()->isHidden());
      vtSelected(input, 0, 0);
      CHECK_FALSE(w.getInnerObject()->isHidden());
    }
    vtSelected(input, 1, 1);
    CHECK(w.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{hideShow(w.getInnerObjectId(), false)});
    vtSelected(input, 0, 0);
    CHECK(w.refresh(true));
    // The other field hides the widget named for it.
    vtSelected(other.getInputStringId(), 1, 0);
    CHECK_FALSE(w.isVisible());
    vtSelected(other.getInputStringId(), 0, 0);
    CHECK(w.isVisible());

    // A text from the VT: kept, on the three signals, not sent back; under the field's id or the variable's.
    std::vector<std::string> values, refs;
    std::vector<std::pair<int, std::string>> users;
    libbase::Slot<std::string> onValue([&](std::string v) { values.push_back(v); });
    libbase::SlotRef<const std::string&> onRef([&](const std::string& v) { refs.push_back(v); });
    libbase::Slot<int, std::string> onUser([&](int u, std::string v) { users.emplace_back(u, v); });
    w.m_sigValue.connect(&onValue);
    w.m_sigValueRef.connect(&onRef);
    w.m_sigUserValue.connect(&onUser);
    from = vt.mark();
    vtEnteredText(input, "new");
    vtEnteredText(w.getStringVariableId(), "%s%n text");
    vtEnteredText(other.getInputStringId(), "elsewhere");
    CHECK(values == std::vector<std::string>{"new     ", "%s%n tex"});
    CHECK(refs == values);
    REQUIRE(users.size() == 2);
    CHECK(users[0] == std::make_pair(42, std::string("new     ")));
    CHECK(w.getValue() == "%s%n tex");
    CHECK(w.refresh(true));
    CHECK(vt.since(from).empty());

    // selectInput sends at once.
    w.selectInput();
    CHECK(vt.since(from) == std::vector<Bytes>{command(162, {le16(input), {0xFF}})});
  }

  TEST_CASE("copies show the template's variable; an own font is cloned, a shared one taken") {
    TUnitVt vt;
    auto* sg = new UtObjStyleGuide(vt.pool);
    sg->setup();
    UtWidgetCustomStringValue own(vt.pool, "Mask", "own", 120, 20, ISO_COLOUR{3}, 10, 1, kNoId);
    UtWidgetCustomStringValue shared(vt.pool, "Mask", "shared", 120, 20, sg->getTextFontId(), kNoId);
    CHECK(shared.hasSharedFont());
    CHECK(shared.getFontAttributesId() == sg->getTextFontId());
    own.setValue("template");

    UtWidgetCustomStringValue ownCopy(own, "ownCopy");
    UtWidgetCustomStringValue sharedCopy(shared, "sharedCopy");
    CHECK(ownCopy.getMaskName() == "Mask");
    CHECK(ownCopy.getFontAttributesId() != own.getFontAttributesId());
    CHECK(ownCopy.getFontAttributes()->getFontSize() == own.getFontAttributes()->getFontSize());
    CHECK(sharedCopy.getFontAttributesId() == shared.getFontAttributesId());
    CHECK(outputOf(ownCopy).GetVariableReference() == own.getStringVariableId());
    ownCopy.setValue("copy");
    CHECK(variableText(own) == "copy    ");

    // The sized copy: its own font in the colour asked for (unset: 0), the template's text.
    UtWidgetCustomStringValue sized(own, "Other", "sized", libbase::TParam<unsigned short>(60), {}, {}, {}, {});
    CHECK(sized.getWidth() == 60);
    CHECK(sized.getHeight() == 20);
    CHECK(sized.getFontAttributes()->getFontColour() == 0);
    CHECK(outputOf(sized).GetVariableReference() == own.getStringVariableId());
    UtWidgetCustomStringValue font(own, "Other", "font", {}, {}, libbase::TParam<unsigned short>(sg->getHeaderFontId()));
    CHECK(font.getFontAttributesId() == sg->getHeaderFontId());
    CHECK(font.hasSharedFont());

    // After the upload the copy sends the template's record: once, whoever refreshes first.
    own.refresh(true);
    ownCopy.refresh(true);
    vt.upload();
    const size_t from = vt.mark();
    ownCopy.setValue("c2");
    CHECK(ownCopy.refresh(true));
    CHECK(own.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{stringValue(own.getStringVariableId(), "c2      ")});
  }

  TEST_CASE("a UTF-16 text goes whole both ways: blank padded to the variable, zero bytes and all") {
    TUnitVt vt;
    UtWidgetCustomStringValue w(vt.pool, "Mask", "text", 120, 20, ISO_COLOUR{0}, 10, 1, kNoId);
    w.setValue(std::string(40, 'x'));
    w.addInput(nullptr, nullptr);
    w.refresh(true);
    vt.upload();
    const uint16_t id = w.getStringVariableId();
    // Greek and Cyrillic share no code page: UTF-16 with its mark, then 16-bit blanks.
    std::string wide("\xFF\xFE\xA9\x03\x20\x00\x14\x04", 8);
    for (int i = 0; i < 16; ++i) wide.append(" \0", 2);
    size_t from = vt.mark();
    w.setValue("Ω Д");
    CHECK(variableText(w) == wide);
    CHECK(w.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{stringValue(id, wide)});

    // Typed on the VT: 9 characters in 20 bytes, read no further than they go.
    std::string typed("\xFF\xFE", 2);
    for (const char c : std::string("ABCDEFGHI")) typed.append({c, '\0'});
    std::string padded = typed;
    for (int i = 0; i < 10; ++i) padded.append(" \0", 2);
    std::vector<std::string> values;
    libbase::Slot<std::string> onValue([&](std::string v) { values.push_back(v); });
    w.m_sigValue.connect(&onValue);
    from = vt.mark();
    vtEnteredText(w.getInputStringId(), typed);
    CHECK(variableText(w) == padded);
    CHECK(w.getValue() == padded);
    CHECK(values == std::vector<std::string>{padded});
    CHECK(w.refresh(true));
    CHECK(vt.since(from).empty());
  }

  TEST_CASE("texts go into the log escaped: from the program and from the VT") {
    TUnitVt vt;
    UtWidgetCustomStringValue w(vt.pool, "Mask", "text", 120, 20, ISO_COLOUR{0}, 10, 1, kNoId);
    w.setValue("12345678");
    w.addInput(nullptr, nullptr);
    w.refresh(true);
    vt.upload();
    Cdebug::getInstance().setRuleLevel("cUtwStringVal", LEV_DEBUG, true);
    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    w.setValue("a\nFAKE");
    vtEnteredText(w.getInputStringId(), "b\r\x01" "c\\");
    const std::string log = capture.finish();
    Cdebug::getInstance().setRuleLevel("cUtwStringVal", LEV_DEBUG, false);
    CHECK(log.find("setString() a\\nFAKE -> a\\nFAKE ") != std::string::npos);
    CHECK(log.find(": b\\r\\x01c\\\\   ") != std::string::npos);
    CHECK(log.find("\nFAKE") == std::string::npos);
  }

  TEST_CASE("a copy outlives its template and still sends the text they share") {
    TUnitVt vt;
    auto tmpl = std::make_unique<UtWidgetCustomStringValue>(vt.pool, "Mask", "tmpl", 120, 20, ISO_COLOUR{0}, 10, 1,
                                                            kNoId);
    tmpl->setValue("template");
    UtWidgetCustomStringValue copy(*tmpl, "copy");
    tmpl->refresh(true);
    copy.refresh(true);
    vt.upload();
    tmpl.reset();
    const size_t from = vt.mark();
    copy.setValue("after");
    CHECK(copy.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{stringValue(copy.getStringVariableId(), "after   ")});
  }

  TEST_CASE("a text of another code page changes the font type: by record or by a shared variant") {
    TUnitVt vt;
    auto* sg = new UtObjStyleGuide(vt.pool);
    sg->setup();
    UtWidgetCustomStringValue own(vt.pool, "Mask", "own", 120, 20, ISO_COLOUR{0}, 10, 1, kNoId);
    UtWidgetCustomStringValue shared(vt.pool, "Mask", "shared", 120, 20, sg->getTextFontId(), kNoId);
    shared.addInput(nullptr, nullptr);
    own.setValue("Lodz Lodz");
    shared.setValue("Lodz Lodz");
    own.refresh(true);
    shared.refresh(true);
    vt.upload();

    const size_t from = vt.mark();
    own.setValue("Łódź");
    shared.setValue("Łódź");
    const uint32_t type = own.getFontAttributes()->getFontType();
    CHECK(type != 0);
    CHECK(own.refresh(true));
    const std::vector<Bytes> sent = vt.since(from);
    REQUIRE(sent.size() == 2);
    CHECK(sent[1] == attribute(own.getFontAttributesId(), 3, type));

    // The shared font stays as it is; the fields move to a variant, sent again as a sub pool.
    CHECK(vt.pool.getObject<isoobjFontAttrib>(sg->getTextFontId())->getFontType() == 0);
    CHECK(shared.getFontAttributesId() != sg->getTextFontId());
    CHECK(shared.getFontAttributes()->getFontType() == type);
    CHECK(outputOf(shared).GetFontAttributes() == shared.getFontAttributesId());
    CHECK(vt.pool.getObject<isoobjInputString>(shared.getInputStringId())->GetFontAttributes() ==
          shared.getFontAttributesId());
    const std::vector<uint16_t>& pending = vt.pool.GetPendingUploadIds();
    for (const uint16_t id : {shared.getFontAttributesId(), shared.getOutputStringId(), shared.getInputStringId()})
      CHECK(std::find(pending.begin(), pending.end(), id) != pending.end());

    // Bold and a colour on a shared font: variants again, the style guide's font untouched.
    const uint16_t before = shared.getFontAttributesId();
    shared.setBold();
    CHECK(shared.getFontAttributesId() != before);
    CHECK((shared.getFontAttributes()->getFontStyle() & 1) == 1);
    CHECK((vt.pool.getObject<isoobjFontAttrib>(before)->getFontStyle() & 1) == 0);
    own.setBold();
    own.setFontColour(5);
    const size_t mark = vt.mark();
    CHECK(own.refresh(true));
    const std::vector<Bytes> bold = vt.since(mark);
    CHECK(std::find(bold.begin(), bold.end(), attribute(own.getFontAttributesId(), 1, 5)) != bold.end());
    CHECK(std::find(bold.begin(), bold.end(),
                    attribute(own.getFontAttributesId(), 4, own.getFontAttributes()->getFontStyle())) != bold.end());
  }

  TEST_CASE("resizing moves every field and refits an own font") {
    TUnitVt vt;
    UtWidgetCustomStringValue w(vt.pool, "Mask", "text", 240, 48, ISO_COLOUR{0}, 10, 1, kNoId);
    w.addInput(nullptr, nullptr);
    const unsigned height = w.getFontAttributes()->GetCharHeight();
    w.refresh(true);
    vt.upload();
    const size_t from = vt.mark();
    w.setSize(120, 24);
    CHECK(outputOf(w).GetWidth() == 120);
    CHECK(vt.pool.getObject<isoobjInputString>(w.getInputStringId())->GetHeight() == 24);
    CHECK(w.getFontAttributes()->GetCharHeight() < height);
    CHECK(w.refresh(true));
    const std::vector<Bytes> sent = vt.since(from);
    size_t inputSizes = 0;
    for (const Bytes& b : sent) inputSizes += b == changeSize(w.getInputStringId(), 120, 24) ? 1 : 0;
    CHECK(inputSizes == 1);  // once, though both the widget and the field's size follow it
    CHECK(std::find(sent.begin(), sent.end(), changeSize(w.getOutputStringId(), 120, 24)) != sent.end());
    CHECK(std::find(sent.begin(), sent.end(),
                    attribute(w.getFontAttributesId(), 2, w.getFontAttributes()->getFontHeight())) != sent.end());
  }

  TEST_CASE("without a font or without free ids the widget builds nothing and still keeps its text") {
    TUnitVt vt;
    TestFolder folder;
    {
      StdoutCapture capture(folder.file("nofont.txt"));
      UtWidgetCustomStringValue w(vt.pool, "Mask", "nofont", 120, 20, uint16_t{12345}, kNoId);
      w.setValue("kept");
      w.setJustification(4);
      w.addInput(nullptr, nullptr);
      CHECK(w.getValue() == "kept");
      CHECK(w.getMainObject() == nullptr);
      CHECK(w.getOutputStringId() == kNoId);
      const std::string log = capture.finish();
      CHECK(log.find("reason( (m_pFontAttrib != nullptr) ) - Font attribute object must exist") != std::string::npos);
    }
    while (vt.pool.GetFreeObjectId() != kNoId) {
    }
    StdoutCapture capture(folder.file("noids.txt"));
    UtWidgetCustomStringValue w(vt.pool, "Mask", "noids", 120, 20, ISO_COLOUR{0}, 10, 1, kNoId);
    w.setValue("kept");
    const std::string log = capture.finish();
    CHECK(w.getValue() == "kept");
    CHECK(w.getObjectId() == kNoId);
    CHECK(vt.pool.getObject<isobaseObj>(0xFFFF) == nullptr);
    size_t lines = 0;
    for (size_t at = log.find("No free object id left"); at != std::string::npos; at = log.find("No free object id left", at + 1))
      ++lines;
    CHECK(lines == 1);
  }
}
