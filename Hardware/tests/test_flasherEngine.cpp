// The flasher engine: uploads against the simulated module, attempts and time-outs per step, the
// replies it takes and ignores, and the client commands with the lock.
#include "Hardware/src/server/flasherEngine.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "Hardware/tests/flasherBench.h"
#include "Hardware/tests/hexRecords.h"

using namespace CANFlasher;
using namespace flashertest;

namespace {
using States = std::vector<uint32_t>;
}

TEST_SUITE("flasher") {
TEST_CASE("an upload in mode 0 programs the module and reports each step with rising progress") {
  Bench bench;
  bench.hexText = hextest::image(3000);
  bench.request(0, ModeIsoStyle, 0x17, 0);

  CHECK(bench.stateSequence() == States{StatePreparing, StateSearching, StateErasing, StateProgramming, StateDone});
  CHECK(bench.module.image() == hextest::imageBytes(3000));
  CHECK(bench.module.phase() == simboot::TBootloaderModule::Completed);
  REQUIRE(bench.sent.size() > 2);
  CHECK(bench.sent.front() == TCanFrame(0x18EF17C0, 8, kEntryGuard));
  CHECK(bench.sent.back() == completionFrame());
  CHECK_FALSE(bench.armed);

  uint32_t progress = 0;
  size_t progressReports = 0;
  for (const TUploadState& report : bench.reports) {
    CHECK(report.progress >= progress);
    progress = report.progress;
    if (report.state == StateProgramming) ++progressReports;
  }
  CHECK(bench.reports.back() == TUploadState(ModeIsoStyle, StateDone, 100, 0x17, 0));
  // One report per percent at most, though the upload has hundreds of frames.
  CHECK(bench.engine.frameCount() > 700);
  CHECK(progressReports <= 101);
}

TEST_CASE("entry frames of the four modes and the module each one reaches") {
  struct Case {
    uint32_t mode;
    uint32_t address;
    uint32_t serial;
    simboot::TModuleOptions module;
    std::string entry;
  };
  simboot::TModuleOptions byAddress;
  byAddress.address = 0x17;
  simboot::TModuleOptions bySerial;
  bySerial.serial = 0x01020304;
  simboot::TModuleOptions noSerial;
  const std::vector<Case> cases = {
      {ModeIsoStyle, 0x17, 0, byAddress, "18EF17C0#FF424F4F544C4452"},
      {ModeKrCan, 0x17, 0x01020304, bySerial, "1FF00444#2000000403020100"},
      {ModeNewModule, 0x17, 0x01020304, noSerial, "1FF00444#200000FFFFFF1F00"},
      {ModeGlobal, 0x17, 0, bySerial, "1FFFFFFF#FF424F4F544C4452"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.mode);
    Bench bench(c.module);
    bench.hexText = hextest::image(40);
    bench.request(0, c.mode, c.address, c.serial);
    REQUIRE_FALSE(bench.sent.empty());
    CHECK(bench.sent.front().toString() == c.entry);
    CHECK(bench.state() == StateDone);
    CHECK(bench.module.image() == hextest::imageBytes(40));
  }
}

TEST_CASE("a module that never answers gets six entry frames with alternating identifiers in mode 1 and then state 100") {
  simboot::TModuleOptions silent;
  silent.silent = true;
  Bench bench(silent);
  bench.hexText = hextest::image(16);
  bench.request(0, ModeKrCan, 0x17, 0x01020304);
  CHECK(bench.settle() == 6);
  std::vector<uint32_t> ids;
  for (const TCanFrame& frame : bench.sent) ids.push_back(frame.identifier);
  CHECK(ids == std::vector<uint32_t>{0x1FF00444, 0x1F800444, 0x1FF00444, 0x1F800444, 0x1FF00444, 0x1F800444});
  CHECK(bench.state() == StateErrorNoDevice);
  CHECK(bench.reports.back().state == StateErrorNoDevice);
}

TEST_CASE("an unanswered erase request or upload frame is sent four times before its error") {
  struct Case {
    int answeredSteps;  // the entry, then the erase request
    uint32_t error;
    uint32_t repeatedId;
  };
  for (const Case& c : {Case{1, StateErrorEraseTimeout, kUploadId}, Case{2, StateErrorResponseTimeout, kUploadId}}) {
    CAPTURE(c.error);
    Bench bench;
    bench.moduleOnBus = false;
    bench.hexText = hextest::image(16);
    bench.request(0, ModeIsoStyle, 0x17, 0);
    bench.engine.handleCanFrame(entryReply());
    if (c.answeredSteps == 2) bench.engine.handleCanFrame(eraseReply());
    const TCanFrame repeated = bench.sent.back();
    bench.sent.clear();
    CHECK(bench.settle() == 4);
    REQUIRE(bench.sent.size() == 3);
    for (const TCanFrame& frame : bench.sent) CHECK(frame == repeated);
    CHECK(bench.state() == c.error);
  }
}

TEST_CASE("a dropped or spoiled answer costs one repeat of that frame and the upload goes on") {
  for (const bool spoil : {false, true}) {
    CAPTURE(spoil);
    simboot::TModuleOptions options;
    (spoil ? options.spoilAnswer : options.dropAnswer) = 5;
    Bench bench(options);
    bench.hexText = hextest::image(64);
    bench.request(0, ModeIsoStyle, 0x17, 0);
    CHECK(bench.state() == StateProgramming);
    CHECK(bench.settle() == 1);
    CHECK(bench.state() == StateDone);
    CHECK(bench.module.image() == hextest::imageBytes(64));
    // Entry, erase, page select, 16 data frames, page select 0, end, completion; one repeated.
    CHECK(bench.sent.size() == 22 + 1);
  }
}

TEST_CASE("only the awaited reply moves the upload on") {
  Bench bench;
  bench.moduleOnBus = false;
  bench.hexText = hextest::image(16);
  bench.request(0, ModeIsoStyle, 0x17, 0);
  const uint32_t entryToken = bench.token;
  const std::vector<TCanFrame> strangers = {
      TCanFrame(kEntryReplyId, {0x20, 0x00}, false),  // standard identifier
      TCanFrame(kEntryReplyId, {0x20, 0x00, 0x00}),   // one byte more
      TCanFrame(kEntryReplyId, {0x20}),               // one byte less
      TCanFrame(kAckId, {0x05, 0x00}),                // an acknowledgement of another step
  };
  for (const TCanFrame& frame : strangers) bench.engine.handleCanFrame(frame);
  CHECK(bench.state() == StateSearching);
  bench.engine.handleCanFrame(entryReply());
  CHECK(bench.state() == StateErasing);
  // The entry step's time-out, queued just before its reply came, is not the erase step's.
  const size_t sentBefore = bench.sent.size();
  bench.engine.handleTimeout(entryToken);
  CHECK(bench.sent.size() == sentBefore);
  bench.engine.handleCanFrame(eraseReply());
  CHECK(bench.state() == StateProgramming);
  // A data frame's acknowledgement with a second byte other than 0 is not one.
  bench.engine.handleCanFrame(TCanFrame(kAckId, {0x04, 0x00, 0x00}));
  CHECK(bench.engine.frameIndex() == 1);
  bench.engine.handleCanFrame(TCanFrame(kAckId, {0x05, 0x01}));
  CHECK(bench.engine.frameIndex() == 1);
}

TEST_CASE("lock and reset and request commands") {
  Bench bench;
  bench.hexText = hextest::image(16);
  SUBCASE("a lock stops requests until its client clears it") {
    bench.command(1, CmdSetLock, std::string(1, '\1'));
    CHECK(bench.state() == StateLocked);
    bench.request(0, ModeIsoStyle, 0x17, 0);
    CHECK(bench.sent.empty());
    bench.command(0, CmdSetLock, std::string(1, '\0'));
    CHECK(bench.state() == StateLocked);
    bench.command(1, CmdSetLock);  // no flag byte: nothing changes
    CHECK(bench.state() == StateLocked);
    bench.command(1, CmdSetLock, std::string(1, '\0'));
    CHECK(bench.stateSequence() == States{StateLocked, StateIdle});
  }
  SUBCASE("a request without a path or for a missing file or one outside the firmware folder ends in 103") {
    bench.command(0, CmdUploadHexFile, std::string(6, '\0'));
    CHECK(bench.state() == StateErrorFileNotFound);
    bench.command(0, CmdResetUpload);
    bench.pathCheck = TFirmwarePath::OutsideFolder;
    bench.request(0, ModeIsoStyle, 0x17, 0);
    CHECK(bench.stateSequence() == States{StateErrorFileNotFound, StateIdle, StateErrorFileNotFound});
    CHECK(bench.sent.empty());
  }
  SUBCASE("after an upload requests wait for a reset that any client may send") {
    bench.request(0, ModeIsoStyle, 0x17, 0);
    REQUIRE(bench.state() == StateDone);
    const size_t sent = bench.sent.size();
    bench.request(0, ModeIsoStyle, 0x17, 0);
    CHECK(bench.sent.size() == sent);
    bench.command(2, CmdResetUpload);
    CHECK(bench.state() == StateIdle);
    bench.request(0, ModeIsoStyle, 0x17, 0);
    CHECK(bench.state() == StateDone);
  }
  SUBCASE("only the requesting client abandons a running upload") {
    bench.moduleOnBus = false;
    bench.request(0, ModeIsoStyle, 0x17, 0);
    bench.engine.handleCanFrame(entryReply());
    bench.engine.handleCanFrame(eraseReply());
    REQUIRE(bench.state() == StateProgramming);
    bench.command(1, CmdResetUpload);
    CHECK(bench.state() == StateProgramming);
    bench.command(0, CmdResetUpload);
    CHECK(bench.state() == StateIdle);
    const size_t sent = bench.sent.size();
    bench.engine.handleCanFrame(TCanFrame(kAckId, {0x04, 0x00, 0x00}));
    CHECK(bench.settle() == 0);
    CHECK(bench.sent.size() == sent);
  }
  SUBCASE("an accepted request is taken: a second one or a lock or another client's reset waits for it") {
    TUploadRequest upload;
    upload.path = "fw.hex";
    upload.address = 0x17;
    CHECK(bench.command(0, CmdUploadHexFile, upload.toPayload()) == TFlasherEngine::FollowUpStartUpload);
    CHECK(bench.command(1, CmdUploadHexFile, upload.toPayload()) == TFlasherEngine::NoFollowUp);
    bench.command(1, CmdSetLock, std::string(1, '\1'));
    bench.command(1, CmdResetUpload);
    bench.start();
    CHECK(bench.engine.uploadClient() == 0);
    CHECK(bench.state() == StateDone);
    // Withdrawn by its own client before it started: nothing is sent.
    bench.command(1, CmdSetLock, std::string(1, '\0'));
    bench.command(0, CmdResetUpload);
    const size_t sent = bench.sent.size();
    CHECK(bench.command(0, CmdUploadHexFile, upload.toPayload()) == TFlasherEngine::FollowUpStartUpload);
    bench.command(0, CmdResetUpload);
    bench.start();
    CHECK(bench.state() == StateIdle);
    CHECK(bench.sent.size() == sent);
  }
  SUBCASE("a mode without an entry frame is refused") {
    bench.request(0, 7, 0x17, 0);
    CHECK(bench.reports.empty());
    CHECK(bench.state() == StateIdle);
  }
  SUBCASE("a bad HEX file ends in 105 before any frame is sent") {
    bench.hexText = hextest::data(0, {1}) + "\n";
    bench.request(0, ModeIsoStyle, 0x17, 0);
    CHECK(bench.stateSequence() == States{StatePreparing, StateErrorFileFormat});
    CHECK(bench.sent.empty());
  }
  SUBCASE("a stop-when-idle request is left to the server and changes nothing here") {
    CHECK(bench.command(2, CmdStopWhenIdle) == TFlasherEngine::FollowUpStopWhenIdle);
    CHECK(bench.reports.empty());
    CHECK(bench.command(2, 1006) == TFlasherEngine::NoFollowUp);
  }
  SUBCASE("commands from a slot the server does not have are ignored") {
    bench.command(7, CmdSetLock, std::string(1, '\1'));
    bench.command(-1, CmdGetState);
    CHECK(bench.reports.empty());
  }
}
}
