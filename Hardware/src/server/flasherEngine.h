// The flasher server's protocol engine: client commands, the lock, and the upload state machine
// that bootloader replies and reply time-outs drive. No threads, no clock, no sockets: the server
// feeds it commands, CAN frames and time-outs under its lock, and it acts through TFlasherEngineIo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Hardware/src/bootloader/bootloaderFrames.h"
#include "Hardware/src/hexfile/intelHexReader.h"
#include "Hardware/src/protocol/firmwareFolder.h"
#include "Hardware/src/protocol/flasherProtocol.h"

namespace CANFlasher {

// What the engine needs of the server around it.
class TFlasherEngineIo {
public:
  virtual ~TFlasherEngineIo() = default;
  virtual void sendCanFrame(const TCanFrame& frame) = 0;
  // The state record to every connected client.
  virtual void reportUploadState(const TUploadState& state) = 0;
  // One-shot reply timer; its expiry comes back as handleTimeout(token).
  virtual void armReplyTimer(uint32_t ms, uint32_t token) = 0;
  virtual void stopReplyTimer() = 0;
  // Whether a requested HEX path may be read, and the file to read when it may.
  virtual TFirmwarePath checkHexPath(const std::string& path, std::string& resolved) = 0;
};

class TFlasherEngine {
public:
  static constexpr uint32_t kReplyTimeoutMs = 1000;
  // Repeats after the first transmission: the entry frame 5 (6 attempts), every later frame 3.
  static constexpr uint32_t kEntryRepeats = 5;
  static constexpr uint32_t kStepRepeats = 3;

  // Work a client command leaves to the server, to be done after its lock is released.
  enum TFollowUp { NoFollowUp, FollowUpStartUpload, FollowUpStopWhenIdle };

  TFlasherEngine(int slotCount, TFlasherEngineIo& io);

  // A command from a client slot (commands 1001 to 1005; anything else is ignored).
  TFollowUp handleNewPacketFromClient(int client, uint16_t command, const uint8_t* payload, uint32_t size);

  // The upload's start, in two steps around reading the HEX file, which may run outside the
  // server's lock because no reply or time-out acts while the state is Preparing:
  // beginUpload reports Preparing and gives the file to read; false when the accepted request has
  // been withdrawn meanwhile (the requesting client reset it). finishUpload takes the frames and
  // sends the entry frame, unless the request was withdrawn while the file was read.
  bool beginUpload(std::string& path);
  void finishUpload(const THexReadResult& result, std::vector<TCanFrame>&& frames);

  // A frame from the bus: the awaited reply moves the upload on; every other frame is ignored.
  void handleCanFrame(const TCanFrame& frame);
  // The reply timer of the given arming has run out. Expiries of an earlier arming (a reply
  // arrived just before) are ignored, so they never cost the next step one of its attempts.
  void handleTimeout(uint32_t token);

  const TUploadState& state() const { return uploadState_; }
  size_t frameCount() const { return uploadFrames_.size(); }
  uint32_t frameIndex() const { return frameIndex_; }
  int uploadClient() const { return uploadClient_; }
  bool awaitingReply() const { return awaitingReply_; }
  const TCanFrame& expectedReply() const { return expectedReply_; }

private:
  void sendUploadState();
  void setUploadState(uint32_t state);
  void updateLockState();
  void handleUploadRequest(int client, const uint8_t* payload, uint32_t size);
  void awaitReply(const TCanFrame& sent, const TCanFrame& reply);
  void sendProgramEntry();
  void sendFrameC4();
  void sendUploadFrame();
  void sendCompletionFrame();

  TFlasherEngineIo& io_;
  std::vector<uint8_t> clientLocks_;
  std::vector<TCanFrame> uploadFrames_;
  uint32_t frameIndex_ = 0;
  int uploadClient_ = -1;
  TUploadState uploadState_;
  std::string hexFilePath_;
  uint32_t retriesLeft_ = 0;
  TCanFrame expectedReply_;
  bool awaitingReply_ = false;
  uint32_t timerToken_ = 0;
};

}  // namespace CANFlasher
