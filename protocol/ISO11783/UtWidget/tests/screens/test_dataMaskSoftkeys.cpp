// The data mask's soft keys: slot numbers on 6 and 10 keys, pages with the more key, the blank key in new slots, assignment after the upload refused, paging past empty pages, repeated keys, and a VT without soft keys.
#include <doctest/doctest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/tests/logCapture.h"
#include "protocol/ISO11783/UtWidget/src/datamask/DataMaskBase.h"
#include "protocol/ISO11783/UtWidget/tests/screens/screenUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjSoftkeyMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"
#include "tests/support/testFolder.h"

using namespace UtObjPool;
using screenunit::TScreenVt;
using TIndex = DataMaskBase::TIndex;

namespace {

DataMaskBase& newMask(TScreenVt& vt, const std::string& name = "Keys") {
  auto* m = new DataMaskBase(vt.pool, name, false, false);
  m->constructDone();
  return *m;
}

// The children of a page, by id.
std::vector<uint16_t> children(TScreenVt& vt, DataMaskBase& mask, uint32_t page) {
  std::vector<uint16_t> ids;
  const auto* p = vt.pool.getObject<isoobjSoftkeyMask>(mask.getPageId(page));
  REQUIRE(p != nullptr);
  for (uint32_t i = 0; i < p->GetChildCount(); ++i) ids.push_back(p->GetChildAt(i));
  return ids;
}

std::string indexText(const TIndex& index) { return index.isSet() ? std::to_string(index.value()) : "unset"; }

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("soft-key indices on VTs of 6 and 10 keys") {
    // One pool at a time: the registry is the program's, by mask id.
    {
      TScreenVt six(6);
      DataMaskBase& m6 = newMask(six);
      CHECK(m6.getColumnCount() == 2);
      CHECK(m6.getKeysPerColumn() == 3);
      CHECK(m6.softkeyIndex(0, 2, 1) == 5);
      CHECK(m6.softkeyIndex(1, 0, 0) == 5);
      CHECK(indexText(m6.softkeyIndexBy(2, 0)) == "0");
      CHECK(indexText(m6.softkeyIndexBy(2, 2)) == "2");
      CHECK(indexText(m6.softkeyIndexBy(3, 0)) == "3");
      CHECK(indexText(m6.softkeyIndexBy(3, 1)) == "4");
      CHECK(indexText(m6.softkeyIndexBy(0, 3)) == "unset");
      CHECK(indexText(m6.softkeyIndexBy(9, 3)) == "0");
    }
    {
      TScreenVt ten(10);
      DataMaskBase& m10 = newMask(ten);
      CHECK(m10.getKeysPerColumn() == 5);
      CHECK(m10.softkeyIndex(0, 2, 1) == 7);
      CHECK(m10.softkeyIndex(1, 0, 0) == 9);
      CHECK(indexText(m10.softkeyIndexBy(3, 0)) == "5");
      CHECK(indexText(m10.softkeyIndexBy(2, 6)) == "11");  // one page: 1 + 10 x 1
      m10.ensureSoftkeyPages(2);
      CHECK(m10.softkeysPerPage(0) == 9);
      CHECK(indexText(m10.softkeyIndexBy(2, 6)) == "10");  // two pages: 1 + 9 x 1
    }
    {
      TScreenVt four(4);
      DataMaskBase& m4 = newMask(four);
      CHECK(m4.getColumnCount() == 1);
      CHECK(m4.getKeysPerColumn() == 4);
    }
  }

  TEST_CASE("keys on the first page: one page of six slots - the free ones showing the blank key") {
    TScreenVt vt(6);
    DataMaskBase& m = newMask(vt);
    for (unsigned short i = 0; i < 4; ++i) CHECK(m.assignSoftkey(vt.key("skHome"), TIndex(i)));
    CHECK(m.getPageCount() == 1);
    CHECK(m.getSlotCount() == 6);
    CHECK(m.getSlotWidget(4) == vt.key("skBlank"));
    CHECK(m.getSlotWidget(5) == vt.key("skBlank"));
    const std::vector<uint16_t> page0 = children(vt, m, 0);
    CHECK(page0.size() == 6);
    CHECK(std::find(page0.begin(), page0.end(), vt.key("skMore")->getObjectId()) == page0.end());
    // The mask object refers to its first page.
    CHECK(vt.pool.getObject<isoobjDataMask>(m.getMaskId())->GetSoftKeyMask() == m.getPageId(0));
  }

  TEST_CASE("a key beyond the first page adds a page - both ending with the more key") {
    TScreenVt vt(6);
    DataMaskBase& m = newMask(vt);
    CHECK(m.assignSoftkey(vt.key("skBack"), TIndex(7)));
    CHECK(m.getPageCount() == 2);
    CHECK(m.getKeysPerPage() == 5);
    CHECK(m.softkeysPerPage(0) == 5);
    const uint16_t more = vt.key("skMore")->getObjectId();
    const std::vector<uint16_t> page0 = children(vt, m, 0);
    const std::vector<uint16_t> page1 = children(vt, m, 1);
    REQUIRE(page0.size() == 6);
    REQUIRE(page1.size() == 6);
    CHECK(page0[5] == more);
    CHECK(page1[5] == more);
    CHECK(m.getSlotWidget(7) == vt.key("skBack"));
    // Mode 1: the first slot without a key; all of them taken gives the slot count.
    CHECK(indexText(m.softkeyIndexBy(1, 0)) == "0");
  }

  TEST_CASE("after the upload a position beyond the slots is refused with the critical line") {
    TScreenVt vt(6);
    DataMaskBase& m = newMask(vt);
    CHECK(m.assignSoftkey(vt.key("skHome"), TIndex(0)));
    vt.upload();
    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    CHECK_FALSE(m.assignSoftkey(vt.key("skBack"), TIndex(7)));
    CHECK_FALSE(m.assignSoftkey(vt.key("skBack"), TIndex()));
    CHECK_FALSE(m.addSoftkeyPage());
    const std::string log = capture.finish();
    CHECK(log.find("Invalid soft key index (7) All soft keys must be created before uploading the object pool.") !=
          std::string::npos);
    CHECK(m.getPageCount() == 1);
    // Within the slots a key can still be changed.
    CHECK(m.assignSoftkey(vt.key("skBack"), TIndex(3)));
  }

  TEST_CASE("the more key skips empty pages and sends Change Soft Key Mask only for another page") {
    TScreenVt vt(6);
    DataMaskBase& m = newMask(vt);
    CHECK(m.assignSoftkey(vt.key("skHome"), TIndex(0)));
    CHECK(m.assignSoftkey(vt.key("skBack"), TIndex(6)));  // page 1
    CHECK(m.assignSoftkey(vt.key("skMasterToggle"), TIndex(11)));  // page 2
    vt.key("skBack")->hide();  // page 1 shows only blank and hidden keys
    vt.upload();
    const size_t mark = vt.mark();
    m.nextSoftkeyPage();
    CHECK(m.getCurrentPage() == 2);
    m.nextSoftkeyPage();
    CHECK(m.getCurrentPage() == 0);
    const std::vector<widgetunit::Bytes> sent = vt.since(mark);
    const uint16_t id = m.getMaskId();
    CHECK(sent == std::vector<widgetunit::Bytes>{
                      widgetunit::command(174, {{1}, widgetunit::le16(id), widgetunit::le16(m.getPageId(2))}),
                      widgetunit::command(174, {{1}, widgetunit::le16(id), widgetunit::le16(m.getPageId(0))})});
    // The local mask keeps the first page.
    CHECK(vt.pool.getObject<isoobjDataMask>(id)->GetSoftKeyMask() == m.getPageId(0));

    DataMaskBase& single = newMask(vt, "Single");
    const size_t before = vt.mark();
    single.nextSoftkeyPage();
    CHECK(vt.since(before).empty());
  }

  TEST_CASE("a key repeated on every page is no content of a page") {
    TScreenVt vt(6);
    DataMaskBase& m = newMask(vt);
    CHECK(m.assignSoftkey(vt.key("skHome"), TIndex(0)));
    CHECK(m.ensureSoftkeyPages(2));
    CHECK(m.assignRepeatedSharedSoftkey("skBack", 1, 0));
    CHECK(m.getSlotWidget(1) == vt.key("skBack"));
    CHECK(m.getSlotWidget(6) == vt.key("skBack"));
    CHECK_FALSE(m.skPageIsEmpty(0));
    CHECK(m.skPageIsEmpty(1));
    CHECK(m.skPageIsEmpty(5));
    CHECK_FALSE(m.assignRepeatedSharedSoftkey("skNone", 1, 0));
    CHECK_FALSE(m.assignSharedSoftkey("skNone", TIndex(2)));
  }

  TEST_CASE("shared keys are looked up by name and shown or hidden") {
    TScreenVt vt(6);
    DataMaskBase& m = newMask(vt);
    CHECK(m.getBlankSoftkey() == vt.key("skBlank"));
    CHECK(m.getMoreSoftkey() == vt.key("skMore"));
    CHECK(m.hideSharedSoftkey("skHome"));
    CHECK_FALSE(vt.key("skHome")->isVisible());
    CHECK(m.showSharedSoftkey("skHome", true));
    CHECK(vt.key("skHome")->isVisible());
    CHECK_FALSE(m.showSharedSoftkey("skNone", true));
    CHECK(m.assignSharedSoftkeyAt("skHome", 0, 1, 1));
    CHECK(m.getSlotWidget(4) == vt.key("skHome"));
    CHECK(m.assignDefaultSoftkeyAt(0, 1, 1));
    CHECK(m.getSlotWidget(4) == vt.key("skBlank"));
  }

  TEST_CASE("without a blank or more key the pages are still made") {
    TScreenVt vt(6, 480, false);
    DataMaskBase& m = newMask(vt);
    auto* key = new UtWidgetSoftkey(vt.pool, "Keys", "own", 1);
    CHECK(m.assignSoftkey(key, TIndex(7)));
    CHECK(m.getPageCount() == 2);
    CHECK(m.getSlotWidget(4) == nullptr);
    CHECK_FALSE(m.assignDefaultSoftkey(TIndex(1)));
    // Page 0 keeps its last slot, which is also the first of page 1.
    CHECK(children(vt, m, 0)[5] == children(vt, m, 1)[0]);
    DataMaskBase::deleteAll();
    delete key;
  }

  TEST_CASE("a VT without soft keys: modes 2 and 3 give no index - nothing is assigned - no page made") {
    TScreenVt vt(0);
    DataMaskBase& m = newMask(vt);
    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    CHECK(indexText(m.softkeyIndexBy(2, 0)) == "unset");
    CHECK(indexText(m.softkeyIndexBy(3, 1)) == "unset");
    CHECK_FALSE(m.assignSoftkeyBy(vt.key("skHome"), 2, 0));
    CHECK_FALSE(m.assignSoftkey(vt.key("skHome"), TIndex(0)));
    const std::string log = capture.finish();
    CHECK(log.find("no soft keys") != std::string::npos);
    CHECK(m.getPageCount() == 0);
  }

  TEST_CASE("soft-key indices too large for a mask are refused - never wrapped round to a small slot") {
    TScreenVt vt(6);
    DataMaskBase& m = newMask(vt);
    // Page 13108 of five keys starts at slot 65540: its row 1 lies past every slot, not at slot 5.
    CHECK(m.softkeyIndex(13108, 1, 0) == 0xFFFF);
    CHECK(indexText(m.softkeyIndexBy(2, 0xFFFFFFFFu)) == "65535");
    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    CHECK_FALSE(m.assignSoftkey(vt.key("skHome"), TIndex(300)));
    CHECK_FALSE(m.addSoftkey(vt.key("skHome"), 13108, 1, 0));
    const std::string log = capture.finish();
    CHECK(log.find("Invalid soft key index (300) A mask has at most 256 soft keys.") != std::string::npos);
    CHECK(m.getPageCount() == 0);
    CHECK(m.getSlotWidget(5) == nullptr);
  }

  TEST_CASE("slots that get no id when ids run out are no children of their page") {
    TScreenVt vt(6);
    DataMaskBase& m = newMask(vt);
    // Three ids left: the page and two of its six slots.
    uint32_t free = 0;
    for (uint32_t id = 256; id < 0xFFFF; ++id) free += vt.pool.IsIdUsed(static_cast<uint16_t>(id)) ? 0 : 1;
    REQUIRE(free > 3);
    for (uint32_t i = 0; i + 3 < free; ++i) vt.pool.GetFreeObjectId();
    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    CHECK(m.assignSoftkey(vt.key("skHome"), TIndex(0)));
    // A second page: no id for it.
    CHECK_FALSE(m.assignSoftkey(vt.key("skBack"), TIndex(7)));
    capture.finish();
    REQUIRE(m.getPageCount() == 1);
    const std::vector<uint16_t> ids = children(vt, m, 0);
    CHECK(ids.size() == 2);
    CHECK(std::find(ids.begin(), ids.end(), 0xFFFF) == ids.end());
  }
}
