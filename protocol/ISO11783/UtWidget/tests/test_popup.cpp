// The pop-ups at the pool: header, inner area and button layouts, OK and Cancel activations, placing in a parent, and the progress bar's numbers.
#include <doctest/doctest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "base/tests/logCapture.h"
#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/popup/UtWidgetPopup.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"
#include "tests/support/testFolder.h"

using namespace UtObjPool;
using namespace widgetunit;

namespace {

// A style guide with the construction values (buttons of 40 x 20, a progress bar 10 high, no
// frames, pop-ups of 120 x 60 and 160 x 60) and fonts of 8 x 12 dots: a margin of 6.
class TPopupGuide : public UtObjStyleGuide {
public:
  explicit TPopupGuide(ObjectPool& pool) : UtObjStyleGuide(pool) {
    for (uint16_t& id : m_fontIds) id = createFontAttributes(2, 0);
    for (uint16_t& id : m_button.fontIds) id = m_fontIds[0];
  }
};

struct TPopupVt : TUnitVt {
  TPopupVt() { new TPopupGuide(pool); }
};

TIsoPos at(const UtWidgetBase& parent, const UtWidgetBase* child) {
  REQUIRE(child != nullptr);
  return parent.getMainObject()->GetChildPosition(child->getObjectId());
}

// The index of a child in the pop-up's main object (drawing order).
int32_t order(const UtWidgetBase& parent, uint16_t id) { return parent.getMainObject()->FindChild(id, 0); }

// Captures what the default handlers write to standard output.
struct TStdout {
  std::ostringstream text;
  std::streambuf* old = std::cout.rdbuf(text.rdbuf());
  ~TStdout() { std::cout.rdbuf(old); }
};

class TCountingPopup : public UtWidgetPopupOkCancel {
public:
  using UtWidgetPopupOkCancel::UtWidgetPopupOkCancel;
  int oks = 0, cancels = 0;
  void onOk() override { ++oks; }
  void onCancel() override { ++cancels; }
};

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("pop-up layouts: header line, inner area, explanation and the button row") {
    struct TCase {
      const char* what;
      int kind;  // 0 base, 1 OK/Cancel with flags, 2 OK/Cancel of the second constructor
      int flags;
      TIsoSize size;
      TIsoSize total;
      TIsoPos inner;
      TIsoSize innerSize;
      bool header, explanation;
      int okX, cancelX, buttonY;  // -1: no such button
    };
    const TCase cases[] = {
        {"no header", 0, 0, {200, 100}, {200, 100}, {6, 6}, {188, 88}, false, false, -1, -1, 0},
        {"header", 0, 1, {200, 100}, {200, 100}, {6, 30}, {188, 64}, true, false, -1, -1, 0},
        {"header and explanation", 0, 3, {200, 100}, {200, 100}, {6, 30}, {188, 64}, true, true, -1, -1, 0},
        // The button row reaches into the header's gap: the inner area shrinks to nothing.
        {"default size, both buttons", 1, 15, {0xFFFF, 0xFFFF}, {120, 60}, {6, 30}, {108, 0}, true, true, 74, 6, 34},
        {"default width only", 1, 4, {0xFFFF, 100}, {120, 100}, {6, 6}, {108, 62}, false, false, 74, -1, 74},
        {"only Cancel: bottom left", 1, 8 | 2, {200, 100}, {200, 100}, {6, 6}, {188, 62}, false, true, -1, 6, 74},
        {"only OK: bottom right", 1, 4, {200, 100}, {200, 100}, {6, 6}, {188, 62}, false, false, 154, -1, 74},
        {"no button, explanation", 1, 2, {200, 100}, {200, 100}, {6, 6}, {188, 88}, false, true, -1, -1, 0},
        {"second constructor", 2, 0, {200, 100}, {200, 100}, {6, 6}, {188, 62}, false, true, 154, 6, 74},
        {"second constructor with header", 2, 1, {200, 100}, {200, 100}, {6, 30}, {188, 38}, true, true, 154, 6, 74},
    };
    for (const TCase& c : cases) {
      CAPTURE(c.what);
      TPopupVt vt;
      std::unique_ptr<UtWidgetPopupBase> p;
      UtWidgetPopupOkCancel* okc = nullptr;
      if (c.kind == 0) {
        p = std::make_unique<UtWidgetPopupBase>(vt.pool, "M", "pop", c.flags, c.size);
      } else {
        okc = c.kind == 1 ? new UtWidgetPopupOkCancel(vt.pool, "M", "pop", c.flags, c.size)
                          : new UtWidgetPopupOkCancel(vt.pool, "M", "pop", c.size, c.flags == 1);
        p.reset(okc);
      }
      CHECK(p->getMargin() == 6);
      CHECK(p->getSize() == c.total);
      CHECK(p->getLocation() == c.inner);
      CHECK(p->getInnerSize() == c.innerSize);
      CHECK_FALSE(p->isVisible());
      const int32_t innerAt = order(*p, p->getInnerObjectId());
      REQUIRE(innerAt >= 0);
      CHECK((p->getHeader() != nullptr) == c.header);
      if (p->getHeader() != nullptr) {
        CHECK(at(*p, p->getHeader()) == TIsoPos(6, 6));
        CHECK(p->getHeader()->getSize() == TIsoSize(static_cast<uint16_t>(c.total.width - 12), 12));
        CHECK(order(*p, p->getHeader()->getObjectId()) < innerAt);
      }
      CHECK((p->getExplanation() != nullptr) == c.explanation);
      if (p->getExplanation() != nullptr) {
        CHECK(at(*p, p->getExplanation()) == c.inner);
        CHECK(p->getExplanation()->getSize() == c.innerSize);
        CHECK(order(*p, p->getExplanation()->getObjectId()) < innerAt);
      }
      if (okc == nullptr) continue;
      CHECK((okc->getOkButton() != nullptr) == (c.okX >= 0));
      CHECK((okc->getCancelButton() != nullptr) == (c.cancelX >= 0));
      if (c.okX >= 0) {
        CHECK(at(*p, okc->getOkButton()) == TIsoPos(static_cast<int16_t>(c.okX), static_cast<int16_t>(c.buttonY)));
        CHECK(okc->getOkButton()->getSize() == TIsoSize(40, 20));
        CHECK(okc->getOkButton()->getName() == "pop_OK");
      }
      if (c.cancelX >= 0) {
        CHECK(at(*p, okc->getCancelButton()) ==
              TIsoPos(static_cast<int16_t>(c.cancelX), static_cast<int16_t>(c.buttonY)));
        CHECK(okc->getCancelButton()->getName() == "pop_Cancel");
      }
    }
  }

  TEST_CASE("texts go to the header and explanation that exist and nowhere else") {
    TPopupVt vt;
    UtWidgetPopupBase bare(vt.pool, "M", "bare", TIsoSize(100, 50), false);
    bare.setHeader("ignored");
    bare.setExplanation("ignored");
    bare.setHeaderTranslate("ignored");
    CHECK(bare.getHeader() == nullptr);
    CHECK(bare.getExplanation() == nullptr);

    UtWidgetPopupOkCancel ask(vt.pool, "M", "ask", TIsoSize(200, 100), true);
    ask.setHeader("Download");
    ask.setExplanation("Accept the new software?");
    CHECK(ask.getHeader()->getValue() == "Download");
    CHECK(ask.getExplanation()->getValue() == "Accept the new software?");
    // The explanation exists once, however often it is asked for.
    UtWidgetCustomStringValue* first = ask.getExplanation();
    ask.addExplanation();
    CHECK(ask.getExplanation() == first);
  }

  TEST_CASE("OK and Cancel: only a release counts, Cancel is asked first, the default handlers write a line") {
    TPopupVt vt;
    TCountingPopup p(vt.pool, "M", "ask", TIsoSize(200, 100), true);
    const uint16_t ok = p.getOkButton()->getVtButtonId();
    const uint16_t cancel = p.getCancelButton()->getVtButtonId();
    REQUIRE(ok != kNoId);
    REQUIRE(cancel != kNoId);
    struct TStep {
      uint16_t object;
      uint8_t code;
      int result, oks, cancels;
    };
    const TStep steps[] = {
        {ok, 1, 0, 0, 0},      {ok, 2, 0, 0, 0},     {ok, 0, 1, 1, 0},     {cancel, 1, 0, 1, 0},
        {cancel, 0, 2, 1, 1},  {ok, 1, 0, 1, 1},     {ok, 3, 0, 1, 1},     {0x1234, 0, 0, 1, 1},
        {p.getObjectId(), 0, 0, 1, 1},
    };
    for (const TStep& s : steps) {
      CAPTURE(s.object);
      CAPTURE(static_cast<int>(s.code));
      CHECK(p.handleButtonActivation(s.object, s.code) == s.result);
      CHECK(p.oks == s.oks);
      CHECK(p.cancels == s.cancels);
    }

    UtWidgetPopupOkCancel plain(vt.pool, "M", "plain", TIsoSize(200, 100), false);
    TStdout out;
    CHECK(plain.handleButtonActivation(plain.getOkButton()->getVtButtonId(), 0) == 1);
    CHECK(plain.handleButtonActivation(plain.getCancelButton()->getVtButtonId(), 0) == 2);
    CHECK(out.text.str() == "UtWidgetPopupOkCancel - Ok\nUtWidgetPopupOkCancel - Cancel\n");

    // Without a Cancel button nothing is asked of it, and hiding it does nothing.
    UtWidgetPopupOkCancel okOnly(vt.pool, "M", "okOnly", UtWidgetPopupBase::kOk, TIsoSize(200, 100));
    okOnly.hideCancel();
    okOnly.showCancel();
    CHECK(okOnly.handleButtonActivation(cancel, 0) == 0);
  }

  TEST_CASE("showIn: centred on the data-mask area or in a container, negative when wider, false without parent") {
    TPopupVt vt;
    makeObjectWithId<isoobjDataMask>(vt.pool, 900, kNoId, ISO_COLOUR{1});
    makeObjectWithId<isoobjContainer>(vt.pool, 901, uint16_t{100}, uint16_t{50}, false);
    struct TCase {
      uint16_t parent;
      int x, y;
      TIsoPos expected;
    };
    const TCase cases[] = {
        {900, -1, -1, {180, 210}},  // 480 x 480 data mask, 120 x 60 pop-up
        {901, -1, -1, {-10, -5}},   // wider and higher than the container
        {901, 7, -1, {7, -5}},
        {900, -1, 3, {180, 3}},
    };
    for (const TCase& c : cases) {
      CAPTURE(c.parent);
      CAPTURE(c.x);
      UtWidgetPopupOkCancel p(vt.pool, "M", "centre" + std::to_string(c.x) + std::to_string(c.y),
                              TIsoSize(0xFFFF, 0xFFFF), false);
      REQUIRE(p.showIn(c.parent, c.x, c.y));
      const isobaseChild* parent = vt.pool.getObject<isobaseChild>(c.parent);
      REQUIRE(parent != nullptr);
      CHECK(parent->GetChildPosition(p.getObjectId()) == c.expected);
      // Appended after the parent's other children: drawn over them.
      CHECK(parent->GetChildAt(parent->GetChildCount() - 1) == p.getObjectId());
    }
    UtWidgetPopupOkCancel lost(vt.pool, "M", "lost", TIsoSize(0xFFFF, 0xFFFF), false);
    CHECK_FALSE(lost.showIn(4444, -1, -1));
    CHECK_FALSE(lost.showIn(kNoId, -1, -1));
  }

  TEST_CASE("progress pop-up: the bar under the explanation, numbers in two shared variables, per mille fill") {
    TPopupVt vt;
    UtWidgetPopupProgress p(vt.pool, "M", "update", false);
    UtWidgetProgressBar& bar = p.getProgressBar();
    CHECK(p.getSize() == TIsoSize(160, 60));
    CHECK(bar.getName() == "update_Progress");
    CHECK(bar.getSize() == TIsoSize(148, 10));
    CHECK(at(p, &bar) == TIsoPos(6, 44));
    CHECK(p.getLocation() == TIsoPos(6, 30));
    CHECK(p.getInnerSize() == TIsoSize(148, 8));
    REQUIRE(p.getExplanation() != nullptr);
    CHECK(p.getExplanation()->getSize() == TIsoSize(148, 8));
    CHECK(bar.getNormalNumbers().getName() == "update_Progress_ValueNormal");
    CHECK(bar.getInvertedNumbers().getName() == "update_Progress_ValueInverted");
    // The normal numbers lie under the bar, the inverted ones inside it, clipped by its length.
    CHECK(order(bar, bar.getNormalNumbers().getObjectId()) < order(bar, bar.getInnerObjectId()));
    CHECK(bar.getInnerObject()->HasChild(bar.getInvertedNumbers().getObjectId()));

    const auto variable = [&](uint16_t id) {
      const isoobjNumberVariable* v = vt.pool.getObject<isoobjNumberVariable>(id);
      REQUIRE(v != nullptr);
      return v->getValue();
    };
    REQUIRE(bar.getFirstVariableId() != kNoId);
    REQUIRE(bar.getSecondVariableId() != kNoId);
    CHECK(variable(bar.getFirstVariableId()) == 1000000000u);
    CHECK(variable(bar.getSecondVariableId()) == 1000000000u);
    p.setCurrent(3);
    p.setTotal(254);
    CHECK(variable(bar.getFirstVariableId()) == 1000000003u);
    CHECK(variable(bar.getSecondVariableId()) == 1000000254u);

    struct TFill {
      int value;
      uint16_t length;
    };
    for (const TFill f : {TFill{0, 0}, TFill{500, 74}, TFill{1000, 148}, TFill{1500, 148}, TFill{-20, 0}}) {
      CAPTURE(f.value);
      p.setProgress(f.value);
      CHECK(bar.barLength() == f.length);
      CHECK(bar.getInnerWidth() == f.length);
    }
    p.refresh(true);
    vt.upload();

    // On the VT: one Change Numeric Value on the variable both texts show.
    const size_t from = vt.mark();
    p.setCurrent(4);
    p.setCurrent(4);
    CHECK(vt.since(from) == std::vector<Bytes>{numericValue(bar.getFirstVariableId(), 1000000004u)});
  }

  TEST_CASE("a progress pop-up without numbers still counts in its variables") {
    TPopupVt vt;
    UtWidgetPopupProgress p(vt.pool, "M", "quiet", true);
    UtWidgetProgressBar& bar = p.getProgressBar();
    CHECK_FALSE(bar.getNormalNumbers().isVisible());
    CHECK_FALSE(bar.getInvertedNumbers().isVisible());
    p.setTotal(12);
    CHECK(vt.pool.getObject<isoobjNumberVariable>(bar.getSecondVariableId())->getValue() == 1000000012u);
    bar.showNumbers();
    CHECK(bar.getNormalNumbers().isVisible());
    CHECK(bar.getInvertedNumbers().isVisible());
  }

  TEST_CASE("without free object ids a pop-up makes no part of its own and logs nothing beyond its frame") {
    TPopupVt vt;
    while (vt.pool.GetFreeObjectId() != kNoId) {
    }
    const auto misses = [](const std::string& log) {
      size_t lines = 0;
      for (size_t at = log.find("No free"); at != std::string::npos; at = log.find("No free", at + 1)) ++lines;
      return lines;
    };
    TestFolder folder;
    size_t frameLines = 0;
    {
      StdoutCapture capture(folder.file("frame.txt"));
      const UtObjStyleGuide& guide = UtObjStyleGuide::get(vt.pool);
      UtWidgetCustomRectangle frame(vt.pool, "M", "frame", 200, 100, guide.getPopupColour(), guide.getPopupCorners(),
                                    guide.getPopupBorder(), 0);
      frameLines = misses(capture.finish());
    }
    REQUIRE(frameLines > 0);
    struct TCase {
      const char* what;
      bool progress;
    };
    for (const TCase c : {TCase{"OK/Cancel", false}, TCase{"progress", true}}) {
      CAPTURE(c.what);
      StdoutCapture capture(folder.file(std::string(c.what) + ".txt"));
      std::unique_ptr<UtWidgetPopupBase> p;
      if (c.progress) p = std::make_unique<UtWidgetPopupProgress>(vt.pool, "M", "noIdsProgress", false);
      else p = std::make_unique<UtWidgetPopupOkCancel>(vt.pool, "M", "noIds", TIsoSize(200, 100), true);
      const std::string log = capture.finish();
      // The progress bar is a member and tries its own objects; the header, the explanation, the
      // buttons and the number variables are not even asked for.
      if (!c.progress) CHECK(misses(log) <= frameLines);
      CHECK(log.find("progress current") == std::string::npos);
      CHECK(p->getObjectId() == kNoId);
      CHECK(p->getHeader() == nullptr);
      CHECK(p->getExplanation() == nullptr);
      CHECK(vt.pool.getObject<isobaseObj>(kNoId) == nullptr);
      CHECK_FALSE(p->showIn(kNoId, -1, -1));
      p->setHeader("nothing");
      p->show();
      CHECK(p->refresh(true));
    }
  }
}
