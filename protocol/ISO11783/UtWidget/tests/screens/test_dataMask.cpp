// The data mask base: the registry by mask id, dispatch of VT messages and of mask-change notices (and never of a bus message with code 96), activation, construction bookkeeping and a pool without free ids.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "base/tests/logCapture.h"
#include "protocol/ISO11783/UtWidget/src/datamask/DataMaskBase.h"
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"
#include "protocol/ISO11783/UtWidget/tests/screens/screenUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjAlarmMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"
#include "tests/support/testFolder.h"

using namespace UtObjPool;
using screenunit::TScreenVt;

namespace {

// A mask that records what reaches its hooks.
class TRecordingMask : public DataMaskBase {
public:
  TRecordingMask(ObjectPool& pool, const std::string& name, bool alarm = false)
      : DataMaskBase(pool, name, false, alarm), m_enterSlot([this] { seen.push_back("enter"); }),
        m_leaveSlot([this] { seen.push_back("leave"); }) {
    m_sigEnter.connect(&m_enterSlot);
    m_sigLeave.connect(&m_leaveSlot);
    constructDone();
  }
  void onCommand(const TIsoCommand& message) override {
    seen.push_back("command " + std::to_string(message.functionCode));
  }
  void onMaskChange(TVtMaskChange& notice) override {
    seen.push_back("notice " + std::to_string(notice.phase));
  }
  std::vector<std::string> seen;

private:
  libbase::Slot<> m_enterSlot;
  libbase::Slot<> m_leaveSlot;
};

TVtMaskChange notice(uint32_t phase) {
  TVtMaskChange n;
  n.phase = phase;
  return n;
}

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("masks are registered by their mask id until they are deleted - and deleteAll empties the registry") {
    TScreenVt vt;
    auto* a = new TRecordingMask(vt.pool, "A");
    auto* b = new TRecordingMask(vt.pool, "B");
    auto* c = new TRecordingMask(vt.pool, "C", true);
    CHECK(DataMaskBase::registeredCount() == 3);
    CHECK(DataMaskBase::findMask(a->getMaskId()) == a);
    CHECK(vt.pool.getObject<isoobjDataMask>(a->getMaskId()) != nullptr);
    CHECK(vt.pool.getObject<isoobjAlarmMask>(c->getMaskId()) != nullptr);
    // The mask's only child is its client container, at (0, 0), as large as the data mask.
    const auto* mask = vt.pool.getObject<isoobjDataMask>(a->getMaskId());
    CHECK(mask->GetChildAt(0) == a->getClientContainer().getObjectId());
    CHECK(a->getClientContainer().getSize() == TIsoSize(480, 480));
    const uint16_t bId = b->getMaskId();
    delete b;
    CHECK(DataMaskBase::findMask(bId) == nullptr);
    CHECK_FALSE(DataMaskBase::dispatchResponse(bId, TIsoCommand()));
    DataMaskBase::deleteAll();
    CHECK(DataMaskBase::registeredCount() == 0);
  }

  TEST_CASE("a VT message reaches onCommand only and a notice onMaskChange first - then its phase") {
    TScreenVt vt;
    auto* m = new TRecordingMask(vt.pool, "Home");
    TIsoCommand key;
    key.functionCode = IsoVtCode::kSoftKeyActivation;
    CHECK(DataMaskBase::dispatchResponse(m->getMaskId(), key));
    for (uint32_t phase : {1u, 2u, 3u, 4u, 7u, 8u}) {
      TVtMaskChange n = notice(phase);
      CHECK(DataMaskBase::dispatchResponse(m->getMaskId(), n));
    }
    CHECK(m->seen == std::vector<std::string>{"command 0", "notice 1", "enter", "notice 2", "notice 3", "notice 4",
                                              "leave", "notice 7", "notice 8"});
  }

  TEST_CASE("a message from the bus with function code 96 is no mask change") {
    TScreenVt vt;
    auto* m = new TRecordingMask(vt.pool, "Home");
    for (uint32_t phase : {1u, 4u, 6u}) {
      TIsoCommand fake;
      fake.functionCode = 96;
      fake.raw[0] = static_cast<uint8_t>(phase);  // whatever it carries
      DataMaskBase::dispatchResponse(m->getMaskId(), fake);
    }
    CHECK(m->seen == std::vector<std::string>{"command 96", "command 96", "command 96"});
    // ... and the more key stays with no page of this mask (phase 6 only comes from the hook).
    CHECK_FALSE(vt.key("skMore")->m_pressedSignal.isConnected());
  }

  TEST_CASE("phase 6 gives the mask the more key - phase 5 takes it away") {
    TScreenVt vt;
    auto* m = new TRecordingMask(vt.pool, "Home");
    m->ensureSoftkeyPages(3);
    m->assignSoftkey(vt.key("skHome"), DataMaskBase::TIndex(5));
    m->assignSoftkey(vt.key("skBack"), DataMaskBase::TIndex(10));
    vt.upload();
    UtWidgetSoftkey* more = vt.key("skMore");
    TVtMaskChange shown = notice(6);
    DataMaskBase::dispatchMaskChange(m->getMaskId(), shown);
    more->m_pressedSignal.emit();
    CHECK(m->getCurrentPage() == 1);
    TVtMaskChange replaced = notice(5);
    DataMaskBase::dispatchMaskChange(m->getMaskId(), replaced);
    more->m_pressedSignal.emit();
    CHECK(m->getCurrentPage() == 1);
  }

  TEST_CASE("activate - back and closeAlarm by the kind of mask") {
    TScreenVt vt;
    auto* data = new TRecordingMask(vt.pool, "Data");
    auto* alarm = new TRecordingMask(vt.pool, "Alarm", true);
    vt.upload();
    const size_t mark = vt.mark();
    alarm->back();
    data->closeAlarm();
    CHECK(vt.since(mark).empty());
    CHECK(data->activate());
    CHECK(data->isActive());
    CHECK(alarm->activate());
    CHECK(alarm->isActive());
    std::vector<uint8_t> codes;
    for (const auto& c : vt.since(mark)) codes.push_back(c[0]);
    CHECK(codes == std::vector<uint8_t>{173, 173});  // Change Active Mask for both, the alarm one in front
    alarm->closeAlarm();
    CHECK_FALSE(alarm->isActive());
  }

  TEST_CASE("construction bookkeeping: names without blanks - a second constructDone only says so") {
    TScreenVt vt;
    const uint32_t depth = DataMaskBase::getNestingDepth();
    auto* m = new TRecordingMask(vt.pool, "  Padded name ");
    CHECK(m->getName() == "Padded name");
    CHECK(GuiObjectIdList::instance().getEntry("  Padded name ", "mask") == std::to_string(m->getMaskId()));
    CHECK(DataMaskBase::getNestingDepth() == depth);
    TestFolder folder;
    std::string out;
    {
      StdoutCapture capture(folder.file("out.txt"));
      m->constructDone();
      out = capture.finish();
    }
    CHECK(out.find(" construct done TWICE!!!!!!!!! : Padded name\n") != std::string::npos);
    CHECK(DataMaskBase::getNestingDepth() == depth);
    // A mask that never completes stays counted.
    DataMaskBase open(vt.pool, "Open", false, false);
    CHECK(DataMaskBase::getNestingDepth() == depth + 1);
  }

  TEST_CASE("a pool without a free id gets no mask object and no registry entry under 0xFFFF") {
    TScreenVt vt;
    while (vt.pool.GetFreeObjectId() != 0xFFFF) {
    }
    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    auto* m = new TRecordingMask(vt.pool, "Full");
    const std::string log = capture.finish();
    CHECK(m->getMaskId() == 0xFFFF);
    CHECK(DataMaskBase::findMask(0xFFFF) == nullptr);
    CHECK(vt.pool.getObject<isobaseObj>(0xFFFF) == nullptr);
    CHECK_FALSE(m->activate());
    delete m;
  }

  TEST_CASE("deleteAll also deletes a mask that got no id") {
    struct TCounted : DataMaskBase {
      TCounted(ObjectPool& pool, int& gone) : DataMaskBase(pool, "Counted", false, false), m_gone(gone) {
        constructDone();
      }
      ~TCounted() override { ++m_gone; }
      int& m_gone;
    };
    TScreenVt vt;
    int gone = 0;
    new TCounted(vt.pool, gone);
    while (vt.pool.GetFreeObjectId() != 0xFFFF) {
    }
    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    new TCounted(vt.pool, gone);
    capture.finish();
    DataMaskBase::deleteAll();
    CHECK(gone == 2);
  }

  TEST_CASE("a change the mask vetoed is neither entered nor left") {
    struct TVetoing : TRecordingMask {
      using TRecordingMask::TRecordingMask;
      void onMaskChange(TVtMaskChange& notice) override {
        TRecordingMask::onMaskChange(notice);
        notice.veto = 1;
      }
    };
    TScreenVt vt;
    auto* m = new TVetoing(vt.pool, "Busy");
    for (uint32_t phase : {1u, 4u}) {
      TVtMaskChange n = notice(phase);
      CHECK(DataMaskBase::dispatchResponse(m->getMaskId(), n));
    }
    CHECK(m->seen == std::vector<std::string>{"notice 1", "notice 4"});
  }
}
