// Connecting side of the socket message layer: connect, reader thread, layer commands, keep-alive.
#include "platform/linux/base/src/sockets/proprietarySocketClient.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <sstream>

#include "sw_drv/RTkernel/linux/src/threadTimer.h"

namespace {

double timeOfDayHhmmss() {
  timeval now{};
  timeGetTimeOfDay(now);
  return timeToHhmmss(now);
}

}  // namespace

ProprietarySocketClient::TStatistics::TStatistics(const TStatistics& a, const TStatistics& b)
    : maxRoundTrip(a.maxRoundTrip - b.maxRoundTrip),
      sumRoundTrip(a.sumRoundTrip - b.sumRoundTrip),
      replyCount(a.replyCount - b.replyCount) {}

void ProprietarySocketClient::TStatistics::reset() {
  maxRoundTrip = 0;
  sumRoundTrip = 0;
  replyCount = 0;
}

ProprietarySocketClient::ProprietarySocketClient(int port, const char* host)
    : ProprietarySocketCommon(port),
      host_(host != nullptr ? host : "127.0.0.1"),
      port_(port),
      rxQueue_(kQueueSize),
      txQueue_(kQueueSize),
      aliveQueue_(kAliveQueueSize),
      roundTrip_(true) {}

ProprietarySocketClient::~ProprietarySocketClient() {
  if (fd_ >= 0 || receiveThread_) {
    std::ostringstream line;
    line << "ProprietarySocketClient::~ProprietarySocketClient() port " << port_ << " fd " << fd_
         << " reports: Derived classes or application shall call closeSocket() before destroying the object.\n";
    std::cerr << line.str() << std::flush;
    // Still closed here: no thread of the connection may outlive the object it works on.
    closeSocket(false);
  }
  TAppInfo server;
  {
    std::lock_guard<threadfunc::mutex> guard(infoMutex_);
    server = server_;
  }
  std::lock_guard<threadfunc::mutex> guard(connectionListMutex());
  connectionList().remove_if([&](const TAppInfo& entry) { return entry.compare(server, 0); });
}

namespace {
// The client whose reader thread runs on this thread, if any.
thread_local const ProprietarySocketClient* tl_readerOf = nullptr;
}  // namespace

bool ProprietarySocketClient::onReaderThread() const { return tl_readerOf == this; }

bool ProprietarySocketClient::connectSocket() {
  if (connected_) return true;
  // The reader thread of an ended connection is joined below: never by itself (a hook or a
  // handler that asks for the connection again on its way out).
  if (onReaderThread()) return false;
  std::lock_guard<std::mutex> attempt(connectLock_);
  if (closing_ || connected_ || aliveRunning_) return connected_;
  // A connection that ended by itself (peer gone, error, malformed frame) still holds its
  // reader thread: it is let go first, as closeSocket(true) would, so that this attempt can
  // reach a server that came back. Only once that thread has left the connection-lost handling
  // (the next attempt will do): a caller holding a lock that the handling takes must never wait
  // for it here.
  if (receiveThread_) {
    if (!readerDone_) return false;
    closeSocket(true);
  }
  if (closing_) return false;
  std::lock_guard<threadfunc::mutex> guard(clientMutex_);

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* results = nullptr;
  const std::string service = std::to_string(port_);
  const int rc = ::getaddrinfo(host_.c_str(), service.c_str(), &hints, &results);
  if (rc != 0) {
    std::cerr << "getaddrinfo(" << host_ << "): " << ::gai_strerror(rc) << "\n" << std::flush;
    return false;
  }
  int fd = -1;
  for (addrinfo* r = results; r != nullptr; r = r->ai_next) {
    fd = ::socket(r->ai_family, r->ai_socktype | SOCK_CLOEXEC, r->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, r->ai_addr, r->ai_addrlen) == 0) break;
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(results);
  if (fd < 0) return false;

  flushQueues();
  fd_ = fd;
  TConnection connection = startConnection(fd, rxQueue_, txQueue_);
  {
    std::lock_guard<std::mutex> linkGuard(linkLock_);
    connection_ = connection;
  }
  connected_ = true;
  readerDone_ = false;
  receiveThread_ = threadfunc::ThreadCreate(kThreadPriority, &ProprietarySocketClient::receiveThread, this,
                                            kReaderStackSize, __FILE__, __LINE__, getName() + "_receive");
  if (!receiveThread_) {
    std::fprintf(stderr, "ProprietarySocketClient::connectSocket() port %d: no reader thread\n", port_);
    connected_ = false;
    {
      std::lock_guard<std::mutex> linkGuard(linkLock_);
      connection_ = TConnection();
    }
    closeConnection(connection);
    fd_ = -1;
    flushQueues();
  }
  return connected_;
}

void ProprietarySocketClient::closeSocket(bool reopen) {
  if (fd_ < 0 && !receiveThread_) {
    closing_ = !reopen;
    return;
  }
  closing_ = true;
  if (!reopen) closedForGood_ = true;
  TConnection connection;
  {
    std::lock_guard<std::mutex> linkGuard(linkLock_);
    std::swap(connection, connection_);
  }
  closeConnection(connection);
  // The receive thread has posted its end marker by now; one more makes sure that a reader still
  // waiting wakes up (a surplus marker is flushed below).
  if (receiveRunning_) rxQueue_.push(nullptr);
  fd_ = -1;
  if (receiveThread_) threadfunc::threadJoin(receiveThread_);
  receiveThread_ = TThreadHandle{};
  flushQueues();
  if (reopen) closing_ = false;
}

void ProprietarySocketClient::handleRxPacket(TPacket*& packet) {
  delete packet;
  packet = nullptr;
}

bool ProprietarySocketClient::sendPacket(TPacket*& packet, bool tryOnly) {
  if (packet == nullptr) return false;
  TPacket* offered = packet;
  packet = nullptr;
  const std::shared_ptr<TLink> link = currentLink();
  TOffer result = connected_ ? offerPacket(link, offered) : offerPacket(std::shared_ptr<TLink>(), offered);
  // Blocking callers wait for room as long as the connection lasts; an ended connection no longer
  // drains its queue, so waiting on it could last for ever.
  while (result == TOffer::Full && !tryOnly && connected_) {
    threadfunc::sleep(1, 0);
    result = offerPacket(link, offered);
  }
  if (result == TOffer::Sent || result == TOffer::Queued) {
    if (txOverrunReported_ && txQueue_.freeCount() > txQueue_.count()) {
      std::ostringstream line;
      line << "ProprietarySocketClient::sendPacket() Port " << port_ << ", fd " << fd_
           << " Reports: Tx Buffer usage below 50%.\n";
      std::cout << line.str() << std::flush;
      txOverrunReported_ = false;
    }
    return true;
  }
  if (result == TOffer::Full && !txOverrunReported_) {
    std::ostringstream line;
    line << "ProprietarySocketClient::sendPacket() Port " << port_ << ", fd " << fd_
         << " Reports: Tx Buffer overrun, message lost.\n";
    std::cerr << line.str() << std::flush;
    txOverrunReported_ = true;
  }
  delete offered;  // null unless the queue was full
  return false;
}

std::shared_ptr<ProprietarySocketCommon::TLink> ProprietarySocketClient::currentLink() {
  std::lock_guard<std::mutex> guard(linkLock_);
  return connection_.link;
}

bool ProprietarySocketClient::sendPacket(const TPacket& packet, bool tryOnly) {
  TPacket* copy = new TPacket(packet);
  return sendPacket(copy, tryOnly);
}

bool ProprietarySocketClient::sendCommand100(const libbase::TParam<unsigned short>& command,
                                             const libbase::TParam<unsigned short>& result) {
  if (!command.isSet() || !result.isSet()) return false;
  TPacket packet(CmdAck);
  packet.payload().putU16LE(command.get());
  packet.payload().putU16LE(result.get());
  return sendPacket(packet, false);
}

void ProprietarySocketClient::copyStatistics(TStatistics* out, bool reset) {
  std::lock_guard<threadfunc::mutex> guard(clientMutex_);
  if (out != nullptr) {
    out->connected = connected_;
    out->closing = closing_;
    out->receiveRunning = receiveRunning_;
    out->aliveRunning = aliveRunning_;
    out->maxRoundTrip = maxRoundTrip_;
    out->sumRoundTrip = sumRoundTrip_;
    out->replyCount = replyCount_;
  }
  if (reset) {
    maxRoundTrip_ = 0;
    sumRoundTrip_ = 0;
    replyCount_ = 0;
  }
}

ProprietarySocketClient::TAppInfo ProprietarySocketClient::serverInfo() const {
  std::lock_guard<threadfunc::mutex> guard(infoMutex_);
  return server_;
}

std::string ProprietarySocketClient::serverVersion() const { return serverInfo().version(); }

std::string ProprietarySocketClient::serverVersionLabel() const { return serverInfo().versionLabel(); }

// The list and its lock are never destroyed: a client that is itself a static or global object
// leaves the list in its destructor at exit, which may come after the destruction of statics
// constructed later than the client.
std::list<TAppInfo>& ProprietarySocketClient::connectionList() {
  static std::list<TAppInfo>* const list = new std::list<TAppInfo>;
  return *list;
}

threadfunc::mutex& ProprietarySocketClient::connectionListMutex() {
  static threadfunc::mutex* const mutex = new threadfunc::mutex;
  return *mutex;
}

void ProprietarySocketClient::copyConnectionList(std::list<TAppInfo>& out) {
  std::lock_guard<threadfunc::mutex> guard(connectionListMutex());
  out = connectionList();
}

void ProprietarySocketClient::printConnectionList() {
  std::list<TAppInfo> list;
  copyConnectionList(list);
  std::ostringstream out;
  out << "Server connection list for '" << threadfunc::processName() << "' process id " << ::getpid() << ":\n";
  out << "  Process Id | Application Name | Application Alias        | Local Alias              | Version | "
         "Version Label\n";
  for (const TAppInfo& entry : list) {
    out << "  " << std::setw(8) << entry.processId() << "   | " << std::setw(16) << entry.appName() << " | "
        << std::setw(24) << entry.displayName(true) << " | " << std::setw(24) << entry.displayName(false) << " | "
        << std::setw(7) << entry.version() << " | " << entry.versionLabel() << "\n";
  }
  std::cout << out.str() << std::flush;
}

void ProprietarySocketClient::flushQueues() {
  flushQueue(rxQueue_);
  flushQueue(txQueue_);
}

bool ProprietarySocketClient::waitTxEmpty(int ms) {
  if (ms < 1) ms = 1;
  for (int waited = 0; txQueue_.count() > 0 && waited < ms; ++waited) threadfunc::sleep(1, 0);
  return txQueue_.count() == 0;
}

void* ProprietarySocketClient::receiveThread(void* self) {
  static_cast<ProprietarySocketClient*>(self)->receive();
  return nullptr;
}

void ProprietarySocketClient::receive() {
  tl_readerOf = this;
  receiveRunning_ = true;
  while (receiveRunning_) {
    TPacket* packet = rxQueue_.pop();
    threadfunc::threadDebugString("Rx", true);
    if (packet == nullptr) {
      receiveRunning_ = false;
      continue;
    }
    ++receivedPackets_;
    if (!handleLayerPacket(packet)) handleRxPacket(packet);
    delete packet;
  }
  connected_ = false;
  // A client closed for good (its owner's destructor, mostly) has nothing left to forget.
  if (!closedForGood_) onConnectionLost();
  aliveQueue_.tryPush(0);
  if (connectionLostHook_ != nullptr) connectionLostHook_(this);
  readerDone_ = true;
}

bool ProprietarySocketClient::handleLayerPacket(TPacket*& packet) {
  threadfunc::threadDebugString("B" + std::to_string(packet->command()), false);
  bool consumed = false;
  switch (packet->command()) {
    case CmdPing:
      handlePingReply();
      consumed = true;
      break;
    case CmdAppInfo:
      handleAppInfo(*packet);
      consumed = true;
      break;
    default:
      break;
  }
  threadfunc::threadDebugString(consumed ? "b1" : "b0", false);
  return consumed;
}

void ProprietarySocketClient::handlePingReply() {
  if (!pingOutstanding_) {
    char line[96];
    std::snprintf(line, sizeof line, "%6.3f ProprietarySocketClient CmdPing received out of sync\n", timeOfDayHhmmss());
    std::cout << line << std::flush;
    return;
  }
  std::lock_guard<threadfunc::mutex> guard(clientMutex_);
  const double roundTrip = roundTrip_.elapsed();
  pingOutstanding_ = false;
  sumRoundTrip_ += roundTrip;
  ++replyCount_;
  if (roundTrip > maxRoundTrip_) maxRoundTrip_ = roundTrip;
}

void ProprietarySocketClient::handleAppInfo(const TPacket& packet) {
  const uint32_t n = packet.size();
  if (n < 4) return;
  const libbase::TData& b = packet.payload();
  TAppInfo info;
  info.setProcessId(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                    (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
  // Each counted field is taken only when it lies wholly inside the payload.
  const uint32_t l1 = n >= 5 ? b[4] : 0;
  const uint32_t l2 = 6 + l1 <= n ? b[5 + l1] : 0;
  const uint32_t l3 = 7 + l1 + l2 <= n ? b[6 + l1 + l2] : 0;
  info.setAppName(l1 != 0 && 5 + l1 <= n ? b.toString(5, l1) : std::string());
  info.setVersion(l2 != 0 && 6 + l1 + l2 <= n ? b.toString(6 + l1, l2) : std::string());
  info.setVersionLabel(l3 != 0 && 7 + l1 + l2 + l3 <= n ? b.toString(7 + l1 + l2, l3) : std::string());
  // The process-wide list is brought up to date first: whoever sees the server's information
  // through serverInfo() finds the server in the connection list too.
  {
    std::lock_guard<threadfunc::mutex> guard(connectionListMutex());
    auto known = std::find_if(connectionList().begin(), connectionList().end(),
                              [&](const TAppInfo& entry) { return entry.processId() == info.processId(); });
    if (known != connectionList().end()) {
      *known = info;
    } else {
      connectionList().push_back(info);
    }
  }
  std::lock_guard<threadfunc::mutex> guard(infoMutex_);
  server_ = info;
}

void ProprietarySocketClient::sendAlive() {
  aliveRunning_ = true;
  threadfunc::timer_template<int> ticker(&aliveQueue_, 1, kAlivePeriodMs);
  ticker.startPeriodic();
  while (connected_) {
    aliveQueue_.pop();
    if (!connected_) break;
    if (pingOutstanding_) {
      ++missedPings_;
      char line[96];
      std::snprintf(line, sizeof line, "%6.3f ProprietarySocketClient CmdPing response missing (%i)\n",
                    timeOfDayHhmmss(), static_cast<int>(missedPings_));
      std::cout << line << std::flush;
    } else {
      missedPings_ = 0;
    }
    TPacket* ping = new TPacket(1, CmdPing);
    {
      std::lock_guard<threadfunc::mutex> guard(clientMutex_);
      pingOutstanding_ = true;
      roundTrip_.start();
    }
    sendPacket(ping, false);
  }
  ticker.stop();
  aliveQueue_.clear();
  aliveRunning_ = false;
}
