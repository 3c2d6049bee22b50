// The flasher server: client commands into the engine, CAN frames and reply time-outs on their
// own threads, every step under one lock.
#include "Hardware/src/server/canFlasherServer.h"

#include <cstdio>
#include <vector>

#include "Hardware/src/hexfile/intelHexReader.h"

namespace CANFlasher {

CANFlasherServer::CANFlasherServer(int canPort, int tcpPort, int slotCount, TFlasherCanLink& link)
    : ProprietarySocketServer(tcpPort, slotCount),
      canPort_(canPort),
      link_(link),
      engine_(slotCount, *this),
      timeoutQueue_(kTimeoutQueueSize),
      replyTimer_(&timeoutQueue_, 0, TFlasherEngine::kReplyTimeoutMs) {}

CANFlasherServer::~CANFlasherServer() { shutdown(); }

bool CANFlasherServer::startServer(bool globalAccess) {
  if (!ProprietarySocketServer::startServer(globalAccess)) return false;
  canThread_ = threadfunc::ThreadCreate(kThreadPriority, &CANFlasherServer::canReceiveThread, this, 0, __FILE__,
                                        __LINE__, getName() + "_canReceiveThread");
  timeoutThread_ = threadfunc::ThreadCreate(kThreadPriority, &CANFlasherServer::timeoutThreadMain, this, 0, __FILE__,
                                            __LINE__, getName() + "_timeoutThread");
  return canThread_ != 0 && timeoutThread_ != 0;
}

void CANFlasherServer::shutdown() {
  std::lock_guard<std::mutex> once(shutdownLock_);
  // Set first: the disconnects that stopping the sockets causes are no "last client gone".
  stopping_ = true;
  stopServer();
  // The receive thread waits in the port's read: closing the link is what ends it.
  link_.close();
  if (canThread_ != 0) threadfunc::threadJoin(canThread_);
  canThread_ = 0;
  replyTimer_.stop();
  if (timeoutThread_ != 0) {
    timeoutQueue_.push(-1);
    threadfunc::threadJoin(timeoutThread_);
  }
  timeoutThread_ = 0;
}

void CANFlasherServer::handleRxPacket(int index, TPacket*& packet) {
  if (packet == nullptr) return;
  TFlasherEngine::TFollowUp followUp;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    followUp = engine_.handleNewPacketFromClient(index, packet->command(), packet->data(), packet->size());
  }
  // Outside the lock: both may run work of their own or post to another thread.
  if (followUp == TFlasherEngine::FollowUpStartUpload) startUpload();
  if (followUp == TFlasherEngine::FollowUpStopWhenIdle) onStopWhenIdle(index);
}

void CANFlasherServer::clientDisconnected(int index) {
  const int left = getClientCount();
  std::printf("CANFlasherServer::clientDisconnected( %i ) -> %i\n", index, left);
  std::fflush(stdout);
  if (left == 0 && !stopping_) onNoClients();
}

void CANFlasherServer::startUpload() {
  std::string path;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!engine_.beginUpload(path)) return;
  }
  std::vector<TCanFrame> frames;
  const THexReadResult result = readHexFile(path, frames);
  if (result.state == StatePreparing) {
    std::printf("readHexFile() %s: %zu frames\n", path.c_str(), frames.size());
    std::fflush(stdout);
  }
  std::lock_guard<std::mutex> guard(mutex_);
  engine_.finishUpload(result, std::move(frames));
}

TUploadState CANFlasherServer::uploadState() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return engine_.state();
}

void CANFlasherServer::sendCanFrame(const TCanFrame& frame) { link_.write(frame); }

void CANFlasherServer::reportUploadState(const TUploadState& state) {
  auto* packet = new TPacket(CmdUploadState);
  uint8_t bytes[kStateRecordSize];
  state.toBytes(bytes);
  packet->payload().append(bytes, sizeof bytes);
  sendPacket(-1, packet);
}

void CANFlasherServer::armReplyTimer(uint32_t ms, uint32_t token) {
  replyTimer_.start(static_cast<int32_t>(ms), static_cast<int>(token & 0x7FFFFFFFu));
}

void CANFlasherServer::stopReplyTimer() { replyTimer_.stop(); }

TFirmwarePath CANFlasherServer::checkHexPath(const std::string& path, std::string& resolved) {
  return checkFirmwareFile(path, &resolved);
}

void* CANFlasherServer::canReceiveThread(void* self) {
  static_cast<CANFlasherServer*>(self)->receiveFrames();
  return nullptr;
}

void* CANFlasherServer::timeoutThreadMain(void* self) {
  static_cast<CANFlasherServer*>(self)->handleTimeouts();
  return nullptr;
}

void CANFlasherServer::receiveFrames() {
  TCanFrame frame;
  while (link_.read(frame)) {
    std::lock_guard<std::mutex> guard(mutex_);
    engine_.handleCanFrame(frame);
  }
}

void CANFlasherServer::handleTimeouts() {
  for (;;) {
    const int token = timeoutQueue_.pop();
    if (token < 0) return;
    std::lock_guard<std::mutex> guard(mutex_);
    engine_.handleTimeout(static_cast<uint32_t>(token));
  }
}

}  // namespace CANFlasher
