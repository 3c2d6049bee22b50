// The flasher server's protocol engine: commands, lock and the bootloader upload state machine.
#include "Hardware/src/server/flasherEngine.h"

#include <cstdio>
#include <utility>

namespace CANFlasher {

TFlasherEngine::TFlasherEngine(int slotCount, TFlasherEngineIo& io)
    : io_(io), clientLocks_(static_cast<size_t>(slotCount > 0 ? slotCount : 0), 0) {}

void TFlasherEngine::sendUploadState() { io_.reportUploadState(uploadState_); }

void TFlasherEngine::setUploadState(uint32_t state) {
  uploadState_.state = state;
  if (state >= StateErrorNoDevice) {
    io_.stopReplyTimer();
    awaitingReply_ = false;
  }
  sendUploadState();
}

void TFlasherEngine::updateLockState() {
  bool anyLock = false;
  for (uint8_t flag : clientLocks_) anyLock = anyLock || flag != 0;
  if (!anyLock) {
    if (uploadState_.state == StateLocked) {
      uploadState_.state = StateIdle;
      sendUploadState();
    }
    return;
  }
  if (uploadState_.state == StateIdle || uploadState_.state == StateDone || uploadState_.state >= StateErrorNoDevice) {
    uploadState_.state = StateLocked;
    sendUploadState();
  }
}

TFlasherEngine::TFollowUp TFlasherEngine::handleNewPacketFromClient(int client, uint16_t command, const uint8_t* payload,
                                                        uint32_t size) {
  if (client < 0 || static_cast<size_t>(client) >= clientLocks_.size()) return NoFollowUp;
  switch (command) {
    case CmdGetState:
      sendUploadState();
      return NoFollowUp;
    case CmdResetUpload:
      if (uploadState_.state == StateLocked) {
        updateLockState();
      } else if (isBusyState(uploadState_.state)) {
        // Only the client that started an upload may abandon it. No frame tells the module: it
        // stays in its bootloader until it is reset or flashed again.
        if (client == uploadClient_) {
          io_.stopReplyTimer();
          awaitingReply_ = false;
          uploadState_.state = StateIdle;
          sendUploadState();
        }
      } else if (isFinalState(uploadState_.state)) {
        uploadState_.state = StateIdle;
        sendUploadState();
      }
      return NoFollowUp;
    case CmdSetLock:
      // The flag is the payload's first byte; a command without it says nothing.
      if (payload == nullptr || size < 1) return NoFollowUp;
      clientLocks_[static_cast<size_t>(client)] = payload[0] != 0 ? 1 : 0;
      updateLockState();
      return NoFollowUp;
    case CmdUploadHexFile: {
      const uint32_t before = uploadState_.state;
      handleUploadRequest(client, payload, size);
      return before == StateIdle && uploadState_.state == StatePreparing ? FollowUpStartUpload : NoFollowUp;
    }
    case CmdStopWhenIdle:
      return FollowUpStopWhenIdle;
    default:
      return NoFollowUp;
  }
}

void TFlasherEngine::handleUploadRequest(int client, const uint8_t* payload, uint32_t size) {
  updateLockState();
  TUploadRequest request;
  if (uploadState_.state != StateIdle || !TUploadRequest::fromPayload(payload, size, request)) return;
  if (request.mode >= kModeCount) {
    // No entry frame exists for it: refused before anything changes.
    std::printf("handleNewPacketFromClient() CmdUploadHexFile unknown mode %u refused\n", request.mode);
    std::fflush(stdout);
    return;
  }
  uploadClient_ = client;
  uploadState_.mode = request.mode;
  uploadState_.address = request.address;
  uploadState_.serial = request.serial;
  uploadState_.progress = 0;
  std::string resolved;
  const TFirmwarePath check = io_.checkHexPath(request.path, resolved);
  if (check != TFirmwarePath::Ok) {
    const char* what = check == TFirmwarePath::OutsideFolder ? "File outside the firmware folder"
                       : check == TFirmwarePath::NotRegular  ? "Not a file"
                       : check == TFirmwarePath::TooLarge    ? "File too large for a firmware image"
                                                             : "File not found";
    std::printf("handleNewPacketFromClient() CmdUploadHexFile %s (%s)\n", what, request.path.c_str());
    std::fflush(stdout);
    // A file too large to be an image exists but is not opened; everything else is not found.
    setUploadState(check == TFirmwarePath::TooLarge ? StateErrorFileOpen : StateErrorFileNotFound);
    return;
  }
  hexFilePath_ = resolved;
  // Taken at once, without a report yet: a second request, a lock or a reset by another client
  // can no longer come between this request and its start on the main thread.
  uploadState_.state = StatePreparing;
}

bool TFlasherEngine::beginUpload(std::string& path) {
  if (uploadState_.state != StatePreparing) return false;
  sendUploadState();
  path = hexFilePath_;
  return true;
}

void TFlasherEngine::finishUpload(const THexReadResult& result, std::vector<TCanFrame>&& frames) {
  if (uploadState_.state != StatePreparing) return;
  frameIndex_ = 0;
  if (result.state != StatePreparing) {
    std::printf("readHexFile() %s: %s\n", hexFilePath_.c_str(), result.error.c_str());
    std::fflush(stdout);
    uploadFrames_.clear();
    setUploadState(result.state);
    return;
  }
  uploadFrames_ = std::move(frames);
  retriesLeft_ = kEntryRepeats;
  uploadState_.state = StateSearching;
  sendUploadState();
  sendProgramEntry();
}

void TFlasherEngine::awaitReply(const TCanFrame& sent, const TCanFrame& reply) {
  io_.sendCanFrame(sent);
  io_.stopReplyTimer();
  expectedReply_ = reply;
  awaitingReply_ = true;
  // Tokens stay within 31 bits: the server's time-out queue keeps negative values for itself.
  timerToken_ = (timerToken_ + 1) & 0x7FFFFFFFu;
  io_.armReplyTimer(kReplyTimeoutMs, timerToken_);
}

void TFlasherEngine::sendProgramEntry() {
  TCanFrame frame;
  if (!entryFrame(uploadState_.mode, uploadState_.address, uploadState_.serial, retriesLeft_, frame)) return;
  awaitReply(frame, entryReply());
}

void TFlasherEngine::sendFrameC4() { awaitReply(eraseFrame(), eraseReply()); }

void TFlasherEngine::sendUploadFrame() {
  const TCanFrame& frame = uploadFrames_[frameIndex_];
  awaitReply(frame, uploadAck(frame));
}

void TFlasherEngine::sendCompletionFrame() { io_.sendCanFrame(completionFrame()); }

void TFlasherEngine::handleCanFrame(const TCanFrame& frame) {
  if (!awaitingReply_ || frame != expectedReply_) return;
  io_.stopReplyTimer();
  awaitingReply_ = false;
  switch (uploadState_.state) {
    case StateSearching:
      retriesLeft_ = kStepRepeats;
      uploadState_.state = StateErasing;
      sendUploadState();
      sendFrameC4();
      return;
    case StateErasing:
      frameIndex_ = 0;
      retriesLeft_ = kStepRepeats;
      uploadState_.state = StateProgramming;
      sendUploadState();
      if (frameIndex_ < uploadFrames_.size()) sendUploadFrame();
      return;
    case StateProgramming: {
      ++frameIndex_;
      retriesLeft_ = kStepRepeats;
      if (frameIndex_ >= uploadFrames_.size()) {
        uploadState_.progress = 100;
        uploadState_.state = StateDone;
        sendUploadState();
        sendCompletionFrame();
        return;
      }
      const uint32_t progress = static_cast<uint32_t>(static_cast<uint64_t>(frameIndex_) * 100 / uploadFrames_.size());
      if (progress != uploadState_.progress) {
        uploadState_.progress = progress;
        sendUploadState();
      }
      sendUploadFrame();
      return;
    }
    default:
      return;
  }
}

void TFlasherEngine::handleTimeout(uint32_t token) {
  if (token != timerToken_ || !awaitingReply_) return;
  awaitingReply_ = false;
  std::printf("CANFlasherServer::handleTimeout() Mode %i\n", static_cast<int>(uploadState_.mode));
  std::fflush(stdout);
  switch (uploadState_.state) {
    case StateSearching:
      if (retriesLeft_ > 0) {
        --retriesLeft_;
        sendProgramEntry();
      } else {
        setUploadState(StateErrorNoDevice);
      }
      return;
    case StateErasing:
      if (retriesLeft_ > 0) {
        --retriesLeft_;
        sendFrameC4();
      } else {
        setUploadState(StateErrorEraseTimeout);
      }
      return;
    case StateProgramming:
      if (retriesLeft_ > 0) {
        --retriesLeft_;
        if (frameIndex_ < uploadFrames_.size()) sendUploadFrame();
      } else {
        setUploadState(StateErrorResponseTimeout);
      }
      return;
    default:
      return;
  }
}

}  // namespace CANFlasher
