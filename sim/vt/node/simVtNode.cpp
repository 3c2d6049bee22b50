// The node's receive path into the state machine, its sends through glenrick, and the thread that runs the state machine's timed work.
#include "sim/vt/node/simVtNode.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "sim/vt/node/vtScreens.h"

using namespace DorezuDezez;

namespace {

constexpr uint32_t kPgnRequest = 0xEA00;

// Removes the pictures that pictureOnChange names ("0001-mask-1000.png") from the folder.
void removeEarlierPictures(const std::string& dir) {
  static const std::regex picture("[0-9]{4,}-mask-[0-9]+\\.png");
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (std::regex_match(it->path().filename().string(), picture) && it->is_regular_file(ignored))
      std::filesystem::remove(it->path(), ignored);
  }
}

int64_t steadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TSimVtNode::TSimVtNode(int port, const char* host, const SimVt::TVtProfile& profile, const std::string& versionFolder,
                       SimVt::TVtLog& log)
    : IsobusMuxClient(port, host), startUs_(steadyUs()), server_(profile, versionFolder, *this, log) {}

TSimVtNode::~TSimVtNode() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  closeSocket(false);
}

TIsoName TSimVtNode::vtName(const SimVt::TVtProfile& profile) {
  const uint32_t manufacturer = profile.manufacturer == 0xFFFF ? isoOwnManufacturerCode() : profile.manufacturer;
  return TIsoName(0xA0001D00u, (manufacturer & 0x7FFu) << 21 | (profile.identity & 0x1FFFFFu));
}

int64_t TSimVtNode::nowMs() const { return (steadyUs() - startUs_) / 1000; }

void TSimVtNode::start() { worker_ = std::thread([this] { run(); }); }

void TSimVtNode::withServer(const std::function<void(SimVt::TVtServer&, int64_t)>& fn) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    const int64_t now = nowMs();
    fn(server_, now);
    server_.tick(now);
    pictureOnChange(now);
  }
  wake_.notify_all();
}

void TSimVtNode::setPngDir(const std::string& dir) {
  std::lock_guard<std::mutex> lock(lock_);
  if (dir == pngDir_) return;
  if (!dir.empty()) removeEarlierPictures(dir);
  pngDir_ = dir;
  pictures_ = 0;
}

void TSimVtNode::pictureOnChange(int64_t now) {
  if (pngDir_.empty()) return;
  const SimVt::TWsSession* s = server_.activeSession();
  const uint16_t mask = server_.shownMask();
  const uint64_t shown = s == nullptr ? ~0ull
                                      : static_cast<uint64_t>(s->ws.address) << 32 | static_cast<uint64_t>(mask) << 16 |
                                            server_.shownSoftKeyMask();
  if (shown == lastShown_) return;
  lastShown_ = shown;
  if (mask == 0xFFFF) return;
  char name[64];
  std::snprintf(name, sizeof name, "/%04u-mask-%u.png", ++pictures_, mask);
  std::string error;
  if (SimVt::writeShownPng(server_, pngDir_ + name, error))
    server_.log().note(now, std::string("picture ") + (name + 1));
  else
    server_.log().note(now, "picture not written: " + error);
}

void TSimVtNode::run() {
  std::unique_lock<std::mutex> lock(lock_);
  while (!stop_) {
    const int64_t now = nowMs();
    if (isRegistered()) {
      server_.tick(now);
      pictureOnChange(now);
    }
    int64_t wait = isRegistered() ? server_.msUntilDue(nowMs()) : 50;
    if (wait > 200) wait = 200;
    wake_.wait_for(lock, std::chrono::milliseconds(wait > 0 ? wait : 1));
  }
}

void TSimVtNode::send(uint16_t destination, uint32_t pgn, uint8_t priority, const std::vector<uint8_t>& data) {
  const uint16_t to = destination == SimVt::kToGlobal ? IsoHandle::kGlobal : destination;
  IsobusMuxClient::send(priority, to, pgn, static_cast<uint32_t>(data.size()), data.data(), 0, false);
}

SimVt::TWsIdentity TSimVtNode::identityOf(uint16_t source) const {
  SimVt::TWsIdentity id;
  id.handle = source;
  id.address = getAddress(source);
  id.name = getName(source).toU64();
  return id;
}

bool TSimVtNode::handleMessage(const TMuxPacket* packet) {
  uint16_t source = 0;
  uint32_t pgn = 0, length = 0;
  const uint8_t* data = nullptr;
  uint8_t status = 0;
  if (!muxDecodeRxMessage(packet, &source, nullptr, &pgn, &length, &data, &status) || status != 0) return true;
  if (pgn == SimVt::kPgnEcuToVt && length >= 1) {
    const SimVt::TWsIdentity from = identityOf(source);
    withServer([&](SimVt::TVtServer& vt, int64_t now) { vt.onMessage(from, data, length, now); });
  } else if (pgn == kPgnRequest && length >= 3 && data[0] == 0x0F && data[1] == 0xFE && data[2] == 0x00) {
    const SimVt::TWsIdentity from = identityOf(source);
    withServer([&](SimVt::TVtServer& vt, int64_t now) { vt.onLanguageRequest(from, now); });
  }
  return true;
}
