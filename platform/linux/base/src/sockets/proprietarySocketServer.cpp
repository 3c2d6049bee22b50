// Listening side of the socket message layer: bind, accept into slots, slot readers and sending.
#include "platform/linux/base/src/sockets/proprietarySocketServer.h"

#include <arpa/inet.h>
#include <cxxabi.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <typeinfo>

#include "platform/linux/base/src/util/timeHelpers.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

// A full transmit queue makes a sender wait this long at most before it drops packets for that
// client; never longer than the connection's own send time-out.
constexpr uint32_t kMaxTxQueueWaitMs = 1000;
constexpr uint32_t kMaxAppInfoText = 250;

void printLine(std::ostream& stream, const std::string& text) { stream << text << std::flush; }

std::string peerText(const sockaddr_storage& address) {
  char host[INET6_ADDRSTRLEN] = "?";
  unsigned port = 0;
  if (address.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
    ::inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
    port = ntohs(in->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
    ::inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
    port = ntohs(in6->sin6_port);
  }
  return std::string(host) + ":" + std::to_string(port);
}

}  // namespace

ProprietarySocketServer::TClientSlot::TClientSlot(int slotIndex, ProprietarySocketServer* server)
    : index(slotIndex), owner(server), rxQueue(kQueueSize), txQueue(kQueueSize) {}

ProprietarySocketServer::ProprietarySocketServer(int port, int slotCount)
    : ProprietarySocketCommon(port), port_(port), slotCount_(slotCount > 0 ? slotCount : 0) {
  slots_.reserve(static_cast<size_t>(slotCount_));
  for (int i = 0; i < slotCount_; ++i) slots_.push_back(std::make_unique<TClientSlot>(i, this));
}

ProprietarySocketServer::~ProprietarySocketServer() {
  if (derived_ && started_ && !stopping_)
    threadfunc::reportLateStop("ProprietarySocketServer", className_ + " on port " + std::to_string(port_));
  stopServer();
}

bool ProprietarySocketServer::startServer(bool globalAccess) {
  globalAccess_ = globalAccess;
  derived_ = typeid(*this) != typeid(ProprietarySocketServer);
  if (derived_) {
    int status = 0;
    char* readable = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    className_ = status == 0 && readable != nullptr ? readable : typeid(*this).name();
    std::free(readable);
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* results = nullptr;
  const std::string service = std::to_string(port_);
  const int rc = ::getaddrinfo("127.0.0.1", service.c_str(), &hints, &results);
  if (rc != 0) {
    std::fprintf(stderr, "getaddrinfo: %s\n", ::gai_strerror(rc));
    std::exit(1);
  }
  int fd = -1;
  for (addrinfo* r = results; r != nullptr && fd < 0; r = r->ai_next) {
    if (globalAccess && r->ai_family == AF_INET)
      reinterpret_cast<sockaddr_in*>(r->ai_addr)->sin_addr.s_addr = htonl(INADDR_ANY);
    fd = ::socket(r->ai_family, r->ai_socktype | SOCK_CLOEXEC, r->ai_protocol);
    if (fd < 0) continue;
    const int zero = 0;
    const int one = 1;
    if (r->ai_family == AF_INET6 && ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero) != 0) {
      std::fprintf(stderr, "ProprietarySocketServer::startServer() setsockopt: %s IPV6_V6ONLY\n", std::strerror(errno));
      ::close(fd);
      fd = -1;
      continue;
    }
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
      std::fprintf(stderr, "ProprietarySocketServer::startServer() setsockopt: %s SO_REUSEADDR\n", std::strerror(errno));
      ::close(fd);
      fd = -1;
      continue;
    }
    if (::bind(fd, r->ai_addr, r->ai_addrlen) != 0) {
      std::fprintf(stderr, "ProprietarySocketServer::startServer() bind: %s\n", std::strerror(errno));
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(results);
  if (fd < 0) {
    printLine(std::cerr, "ProprietarySocketServer::startServer() Could not bind on port " + std::to_string(port_) + "\n");
    std::exit(1);
  }
  if (port_ == 0) {
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
      port_ = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                          : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    }
  }
  printLine(std::cout, "ProprietarySocketServer::startServer() Connected. Port: " + std::to_string(port_) +
                           " File Descriptor: " + std::to_string(fd) + "\n");
  if (::listen(fd, std::max(slotCount_, 1)) != 0) {
    std::fprintf(stderr, "ProprietarySocketServer::startServer() listen: %s\n", std::strerror(errno));
    ::close(fd);
    std::exit(1);
  }
  listenFd_ = fd;
  started_ = true;
  acceptThread_ = threadfunc::ThreadCreate(kThreadPriority, &ProprietarySocketServer::acceptThread, this,
                                           kConnectionStackSize, __FILE__, __LINE__, getName() + "_waitForClient");
  if (!acceptThread_) {
    std::fprintf(stderr, "ProprietarySocketServer::startServer() port %d: no accept thread\n", port_);
    listenFd_ = -1;
    ::close(fd);
    return false;
  }
  return true;
}

void ProprietarySocketServer::stopServer() {
  if (stopping_.exchange(true)) return;
  const int fd = listenFd_.exchange(-1);
  if (fd >= 0) {
    // Releases the accept thread from accept.
    ::shutdown(fd, SHUT_RDWR);
    if (acceptThread_) threadfunc::threadJoin(acceptThread_);
    acceptThread_ = TThreadHandle{};
    ::close(fd);
  }
  // Only shut the sockets down here: each slot's reader runs its own disconnect steps, which need
  // the slot mutex and the reader's queue, so closing under the mutex here could deadlock with it.
  for (auto& slot : slots_) {
    std::lock_guard<threadfunc::mutex> guard(slot->mutex);
    if (slot->connection.fd >= 0) ::shutdown(slot->connection.fd, SHUT_RDWR);
  }
  for (auto& slot : slots_) {
    if (slot->readerThread) threadfunc::threadJoin(slot->readerThread);
    slot->readerThread = TThreadHandle{};
    // A slot whose reader never started still holds its connection.
    std::lock_guard<threadfunc::mutex> guard(slot->mutex);
    closeConnection(slot->connection);
    flushQueue(slot->rxQueue);
    flushQueue(slot->txQueue);
    slot->connected = false;
  }
}

void* ProprietarySocketServer::acceptThread(void* self) {
  static_cast<ProprietarySocketServer*>(self)->waitForClient();
  return nullptr;
}

void* ProprietarySocketServer::readerThread(void* arg) {
  auto* slot = static_cast<TClientSlot*>(arg);
  slot->owner->receive(slot->index);
  return nullptr;
}

void ProprietarySocketServer::waitForClient() {
  threadfunc::sleep(10, 0);
  // Said once each time the last slot is taken, not while the slots stay taken.
  bool fullReported = false;
  while (listenFd_ >= 0) {
    TClientSlot* free = nullptr;
    for (auto& slot : slots_) {
      if (!slot->connected && !slot->reserved) {
        free = slot.get();
        break;
      }
    }
    if (free == nullptr) {
      // Further clients wait in the listen backlog until a slot becomes free.
      if (!fullReported) {
        printLine(std::cerr, "Proprietary socket server reports: All " + std::to_string(slotCount_) +
                                 " client-slots are in use\n");
        fullReported = true;
      }
      threadfunc::sleep(50, 0);
      continue;
    }
    fullReported = false;
    printLine(std::cout, "ProprietarySocketServer::waitForClient() Port: " + std::to_string(port_) +
                             " Waiting for client at index " + std::to_string(free->index) + "\n");
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    const int listenFd = listenFd_;
    const int fd = listenFd < 0 ? -1 : ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
    const int error = errno;
    printLine(std::cout, "ProprietarySocketServer::waitForClient() Port: " + std::to_string(port_) + " new client fd " +
                             std::to_string(fd) + "\n");
    if (fd < 0) {
      if (error != EINTR && listenFd_ >= 0) {
        printLine(std::cerr,
                  std::string("ProprietarySocketServer::waitForClient() reports error: ") + std::strerror(error) + "\n");
        // A persistent failure (no descriptors left) must not spin the processor.
        threadfunc::sleep(10, 0);
      }
      continue;
    }
    // The slot may have been reserved while accept waited.
    if (free->reserved) {
      free = nullptr;
      for (auto& slot : slots_) {
        if (!slot->connected && !slot->reserved) {
          free = slot.get();
          break;
        }
      }
      if (free == nullptr) {
        printLine(std::cerr, "ProprietarySocketServer::waitForClient() Port: " + std::to_string(port_) +
                                 " no free slot left for client fd " + std::to_string(fd) + ", connection closed\n");
        ::close(fd);
        continue;
      }
    }
    if (!acceptPeer(fd, peer, peerLength)) {
      ::close(fd);
      continue;
    }
    free->peerAddress = peer;
    free->peerAddressLength = peerLength;
    if (globalAccess_) {
      printLine(std::cout, "ProprietarySocketServer::waitForClient() Port: " + std::to_string(port_) +
                               " accepted client " + peerText(peer) + " at index " + std::to_string(free->index) + "\n");
    }
    acceptInto(*free, fd);
  }
}

void ProprietarySocketServer::acceptInto(TClientSlot& slot, int fd) {
  if (slot.readerThread) threadfunc::threadJoin(slot.readerThread);
  slot.readerThread = TThreadHandle{};
  {
    std::lock_guard<threadfunc::mutex> guard(slot.mutex);
    flushQueue(slot.rxQueue);
    flushQueue(slot.txQueue);
    slot.txOverrun = false;
    slot.connection = startConnection(fd, slot.rxQueue, slot.txQueue);
    ++slot.generation;
    slot.connected = true;
  }
  slot.readerThread = threadfunc::ThreadCreate(kThreadPriority, &ProprietarySocketServer::readerThread, &slot,
                                               kReaderStackSize, __FILE__, __LINE__, getName() + "_receive");
  if (!slot.readerThread) {
    std::fprintf(stderr, "ProprietarySocketServer::waitForClient() port %d: no reader thread for index %d\n", port_,
                 slot.index);
    std::lock_guard<threadfunc::mutex> guard(slot.mutex);
    closeConnection(slot.connection);
    flushQueue(slot.rxQueue);
    flushQueue(slot.txQueue);
    slot.connected = false;
  }
}

void ProprietarySocketServer::receive(int index) {
  TClientSlot& slot = *slots_[static_cast<size_t>(index)];
  const libbase::TData none;
  const int count = ++clientCount_;
  callTraceCallbacks(port_, index, "connected. Client count: " + std::to_string(count), libbase::TParam<unsigned short>(),
                     none);
  clientConnected(index);
  sendAppInfo();
  for (;;) {
    TPacket* packet = slot.rxQueue.pop();
    if (packet == nullptr) break;
    callTraceCallbacks(port_, index, "-r", libbase::TParam<unsigned short>(packet->command()), packet->payload());
    if (!handleLayerPacket(index, packet)) handleRxPacket(index, packet);
    delete packet;
  }
  const int left = --clientCount_;
  callTraceCallbacks(port_, index, "disconnected. Client count: " + std::to_string(left),
                     libbase::TParam<unsigned short>(), none);
  std::lock_guard<threadfunc::mutex> guard(slot.mutex);
  closeConnection(slot.connection);
  clientDisconnected(index);
  flushQueue(slot.rxQueue);
  flushQueue(slot.txQueue);
  slot.connected = false;
}

bool ProprietarySocketServer::handleLayerPacket(int index, TPacket*& packet) {
  if (packet->command() != CmdPing) return false;
  if (packet->size() > 0 && packet->payload()[0] == 0) {
    packet->payload()[0] = 1;
    sendPacket(index, packet);
    packet = nullptr;
  }
  return true;
}

void ProprietarySocketServer::handleRxPacket(int, TPacket*&) {}

bool ProprietarySocketServer::acceptPeer(int, const sockaddr_storage&, socklen_t) { return true; }

int ProprietarySocketServer::slotFd(int index) const {
  if (index < 0 || index >= slotCount_) return -1;
  return slots_[static_cast<size_t>(index)]->connection.fd;
}

void ProprietarySocketServer::clientConnected(int index) {
  const TClientSlot& slot = *slots_[static_cast<size_t>(index)];
  printLine(std::cout, "ProprietarySocketServer::clientConnected(" + std::to_string(index) + ") @ fd " +
                           std::to_string(slot.connection.fd) + " Port: " + std::to_string(port_) + " Client count " +
                           std::to_string(clientCount_) + "\n");
}

void ProprietarySocketServer::clientDisconnected(int index) {
  printLine(std::cout, "ProprietarySocketServer::clientDisconnected(" + std::to_string(index) +
                           ") Port: " + std::to_string(port_) + " Client count " + std::to_string(clientCount_) + "\n");
}

bool ProprietarySocketServer::pushToSlot(TClientSlot& slot, TPacket* packet) {
  std::unique_lock<threadfunc::mutex> guard(slot.mutex);
  if (!slot.connected) {
    delete packet;
    return false;
  }
  TOffer result = offerPacket(slot.connection, packet);
  if (result == TOffer::Full && !slot.txOverrun) {
    // A client that is merely slow gets time to catch up; one that has stopped reading is given
    // up on after the wait, and its packets are dropped until its queue has drained again (or its
    // connection is ended by the send time-out), so it cannot hold back the other clients. The
    // wait is made without the slot mutex: the reader's disconnect steps and other senders never
    // stand behind a client that does not read.
    const uint32_t timeout = sendTimeout();
    const uint32_t waitMs = timeout == 0 ? kMaxTxQueueWaitMs : std::min(timeout, kMaxTxQueueWaitMs);
    const uint32_t generation = slot.generation;
    const int32_t begin = rtkTimeMs();
    ++waitingSenders_;
    while (result == TOffer::Full && rtkTimeMsDiff(rtkTimeMs(), begin) < static_cast<int32_t>(waitMs)) {
      guard.unlock();
      threadfunc::sleep(1, 0);
      guard.lock();
      if (!slot.connected || slot.generation != generation) {
        --waitingSenders_;
        delete packet;
        return false;
      }
      result = offerPacket(slot.connection, packet);
    }
    --waitingSenders_;
  }
  if (result == TOffer::Sent || result == TOffer::Queued) {
    noteTaken(slot);
    return true;
  }
  if (result == TOffer::Full && !slot.txOverrun) {
    slot.txOverrun = true;
    printLine(std::cerr, "ProprietarySocketServer::sendPacket() Port " + std::to_string(port_) + ", client " +
                             std::to_string(slot.index) + " Reports: Tx Buffer overrun, message lost.\n");
  }
  delete packet;  // null unless the queue was full
  return false;
}

void ProprietarySocketServer::noteTaken(TClientSlot& slot) {
  if (slot.txOverrun && slot.txQueue.freeCount() > slot.txQueue.count()) {
    slot.txOverrun = false;
    printLine(std::cout, "ProprietarySocketServer::sendPacket() Port " + std::to_string(port_) + ", client " +
                             std::to_string(slot.index) + " Reports: Tx Buffer usage below 50%.\n");
  }
}

ProprietarySocketServer::TSendNow ProprietarySocketServer::sendPacketNow(int index, const TPacket& packet) {
  if (index < 0 || index >= slotCount_) return TSendNow::Gone;
  TClientSlot& slot = *slots_[static_cast<size_t>(index)];
  TOffer result;
  {
    std::lock_guard<threadfunc::mutex> guard(slot.mutex);
    if (!slot.connected) return TSendNow::Gone;
    result = offerCopy(slot.connection.link, packet);
    if (result == TOffer::Full) return TSendNow::Busy;
    if (result != TOffer::Closed) noteTaken(slot);
  }
  callTraceCallbacks(port_, index, "t-", libbase::TParam<unsigned short>(packet.command()), packet.payload());
  return TSendNow::Done;
}

bool ProprietarySocketServer::sendPacket(int index, TPacket*& packet) {
  if (packet == nullptr) return false;
  TPacket* const own = packet;
  packet = nullptr;
  callTraceCallbacks(port_, index, "t-", libbase::TParam<unsigned short>(own->command()), own->payload());
  if (index == -1) {
    // Copies for every connected client but the last, which gets the packet itself.
    TClientSlot* last = nullptr;
    bool taken = false;
    for (auto& slot : slots_) {
      if (!slot->connected) continue;
      if (last != nullptr && pushToSlot(*last, new TPacket(*own))) taken = true;
      last = slot.get();
    }
    if (last == nullptr) {
      delete own;
      return false;
    }
    return pushToSlot(*last, own) || taken;
  }
  if (index < 0 || index >= slotCount_) {
    delete own;
    return false;
  }
  return pushToSlot(*slots_[static_cast<size_t>(index)], own);
}

bool ProprietarySocketServer::sendPacket(int index, const TPacket& packet) {
  callTraceCallbacks(port_, index, "t-", libbase::TParam<unsigned short>(packet.command()), packet.payload());
  bool taken = false;
  for (auto& slot : slots_) {
    if (index != -1 && slot->index != index) continue;
    if (!slot->connected) continue;
    TOffer result = TOffer::Full;
    {
      std::lock_guard<threadfunc::mutex> guard(slot->mutex);
      // An overrun slot drops at once (pushToSlot says so); any other gets its copy without waiting
      // when it can.
      if (slot->connected && !slot->txOverrun) result = offerCopy(slot->connection.link, packet);
      if (result == TOffer::Sent || result == TOffer::Queued) noteTaken(*slot);
    }
    if (result == TOffer::Sent || result == TOffer::Queued) {
      taken = true;
    } else if (result == TOffer::Full && pushToSlot(*slot, new TPacket(packet))) {
      taken = true;
    }
  }
  return taken;
}

bool ProprietarySocketServer::sendU16(int index, uint16_t command, uint16_t value) {
  TPacket* packet = new TPacket(command);
  packet->payload().putU16LE(value);
  return sendPacket(index, packet);
}

bool ProprietarySocketServer::sendCommand100(int index, const libbase::TParam<unsigned short>& command,
                                             const libbase::TParam<unsigned short>& result) {
  if (!command.isSet() || !result.isSet()) return false;
  TPacket packet(CmdAck);
  packet.payload().putU16LE(command.get());
  packet.payload().putU16LE(result.get());
  return sendPacket(index, packet);
}

void ProprietarySocketServer::setSlotReserved(int index, bool reserved) {
  if (index < 0 || index >= slotCount_) return;
  slots_[static_cast<size_t>(index)]->reserved = reserved;
}

bool ProprietarySocketServer::isClientConnected(int index) const {
  if (index < 0 || index >= slotCount_) return false;
  return slots_[static_cast<size_t>(index)]->connected;
}

ProprietarySocketServer::TPacket* ProprietarySocketServer::makeAppInfoPacket(uint32_t processId, const std::string& name,
                                                                             const std::string& version,
                                                                             const std::string& label) {
  auto* packet = new TPacket(CmdAppInfo);
  libbase::TData& payload = packet->payload();
  payload.putU32LE(processId);
  for (const std::string* text : {&name, &version, &label}) payload.putString8(text->substr(0, kMaxAppInfoText));
  return packet;
}

namespace {

struct TProcessAppInfo {
  std::mutex lock;
  std::string name;
  std::string version;
  std::string label;
};

TProcessAppInfo& processAppInfo() {
  static TProcessAppInfo* info = new TProcessAppInfo;  // never destroyed: servers may outlive statics
  return *info;
}

}  // namespace

void ProprietarySocketServer::setApplicationInfo(const std::string& name, const std::string& version,
                                                 const std::string& label) {
  TProcessAppInfo& info = processAppInfo();
  std::lock_guard<std::mutex> guard(info.lock);
  info.name = name;
  info.version = version;
  info.label = label;
}

void ProprietarySocketServer::setAppInfo(const std::string& name, const std::string& version,
                                         const std::string& label) {
  std::lock_guard<std::mutex> guard(appInfoLock_);
  ownAppInfo_ = true;
  appName_ = name;
  appVersion_ = version;
  appLabel_ = label;
}

void ProprietarySocketServer::sendAppInfo() {
  std::string name;
  std::string version;
  std::string label;
  bool own;
  {
    std::lock_guard<std::mutex> guard(appInfoLock_);
    own = ownAppInfo_;
    if (own) {
      name = appName_;
      version = appVersion_;
      label = appLabel_;
    }
  }
  if (!own) {
    TProcessAppInfo& info = processAppInfo();
    std::lock_guard<std::mutex> guard(info.lock);
    name = info.name;
    version = info.version;
    label = info.label;
  }
  if (name.empty()) name = threadfunc::processName();
  if (version.empty()) version = "0.00a";
  TPacket* packet = makeAppInfoPacket(static_cast<uint32_t>(::getpid()), name, version, label);
  sendPacket(-1, packet);
}
