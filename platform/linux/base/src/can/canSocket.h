// The one way the system opens a raw CAN socket: the kernel's SocketCAN or the simulated bus.
//
// Every CAN user of the system (the multiplexer's port driver, the nozzle-module, boom-interface,
// input/output and angular-rate drivers, the flasher server, the production test) goes through
// this class, so that the same code runs on the terminal and, with SIMCAN_DIR set, on the
// simulated bus of sim/can (sim-canhub):
//
//   std::string error;
//   std::unique_ptr<libbase::TCanSocket> can = libbase::TCanSocket::open("can0", &error);
//   if (!can) { report(error); return false; }
//   can->setErrorMask(CAN_ERR_BUSOFF);
//   can_frame frame{};
//   if (can->read(frame) == libbase::TCanResult::Ok) ...
//
// The back-end is chosen at open: with the environment variable SIMCAN_DIR set (not empty), the
// interface X is the simulator socket <SIMCAN_DIR>/X; otherwise the kernel's raw CAN socket bound
// to interface X. Frames are the kernel's own struct can_frame (<linux/can.h>) on both.
//
// Defaults after open are the kernel's: every data frame passes the filter, no error frames, own
// frames are not received, reads wait for ever, the socket is blocking. One thread may read while
// others write; the settings are meant for set-up time. The file descriptor may be handed to poll
// (POLLIN: a read will not wait); read and write it only through this class.
#pragma once

#include <linux/can.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace libbase {

// The outcome of one read or write; lastError() holds the errno of every result but Ok.
enum class TCanResult {
  Ok,         // one whole frame was read or written
  Timeout,    // read: nothing came within the receive time-out (EAGAIN)
  NoBuffers,  // write: the interface's transmit queue is full (ENOBUFS); the frame was not sent
  Again,      // write: the socket would block (EAGAIN); the frame was not sent
  Short,      // a record of the wrong size was read or only part of a frame was written
  Down,       // the interface went away (the simulated bus stopped): ENETDOWN
  Failed,     // any other error, a frame refused before sending (EINVAL) included
};

// Text for logs: "ok", "timeout", "no buffers" ...
const char* canResultText(TCanResult result);

class TCanSocket {
public:
  // Opens interface ifname on the back-end that SIMCAN_DIR selects. Null on failure, with a
  // one-line reason in *error (when given), such as "can0: no such CAN interface".
  static std::unique_ptr<TCanSocket> open(const std::string& ifname, std::string* error = nullptr);
  // The two back-ends directly (tools that name the simulator folder on their command line).
  static std::unique_ptr<TCanSocket> openKernel(const std::string& ifname, std::string* error = nullptr);
  static std::unique_ptr<TCanSocket> openSimulated(const std::string& folder, const std::string& ifname,
                                                   std::string* error = nullptr);

  // True when SIMCAN_DIR selects the simulator; commands that configure a real interface (such
  // as "ifconfig can0 up") are skipped then.
  static bool simulatorSelected();
  // The folder SIMCAN_DIR names, empty when not set.
  static std::string simulatorFolder();
  // An interface name both back-ends accept: 1 to 15 characters, no "/", not "." or "..".
  static bool validInterfaceName(const std::string& ifname);

  virtual ~TCanSocket();
  TCanSocket(const TCanSocket&) = delete;
  TCanSocket& operator=(const TCanSocket&) = delete;

  const std::string& name() const { return m_name; }
  bool simulated() const { return m_simulated; }
  // For poll; stays the same number for the life of the object.
  int fd() const { return m_fd; }
  // errno of the last failed call on this socket, from any thread (0 after a success); the
  // failing call also leaves it in errno.
  int lastError() const { return m_lastError.load(); }

  // Receive filters as CAN_RAW_FILTER takes them: a frame passes when, for one filter,
  // (can_id & mask) == (filter.can_id & mask), or the reverse with CAN_INV_FILTER in the
  // filter's id. An empty list receives no data frames. At most CAN_RAW_FILTER_MAX (512).
  bool setFilters(const std::vector<can_filter>& filters);
  // Error classes (CAN_ERR_* of <linux/can/error.h>) delivered as error frames
  // (can_id & CAN_ERR_FLAG); 0, the default, delivers none.
  bool setErrorMask(can_err_mask_t mask);
  // CAN_RAW_RECV_OWN_MSGS: frames this socket sent come back once they went onto the bus.
  bool setReceiveOwn(bool on);
  // Receive time-out in ms; 0 waits for ever (the default).
  bool setReceiveTimeout(uint32_t ms);

  // Waits for one frame (data, remote or error frame: the caller sorts them).
  TCanResult read(can_frame& frame);
  // Sends one frame without waiting for room: a full transmit queue answers NoBuffers, as the
  // kernel's does. A length above 8 or the error flag in can_id is refused (Failed, EINVAL).
  TCanResult write(const can_frame& frame);

protected:
  TCanSocket(std::string name, bool simulated, int fd);

  TCanResult fail(TCanResult result, int error);
  TCanResult succeed();
  bool setOption(int level, int option, const void* value, unsigned length);

  virtual bool applyFilters(const std::vector<can_filter>& filters) = 0;
  virtual bool applyErrorMask(can_err_mask_t mask) = 0;
  virtual bool applyReceiveOwn(bool on) = 0;
  virtual TCanResult readFrame(can_frame& frame) = 0;
  virtual TCanResult writeFrame(const can_frame& frame) = 0;

  std::string m_name;
  bool m_simulated;
  int m_fd;
  std::atomic<int> m_lastError{0};
  uint32_t m_timeoutMs = 0;
};

}  // namespace libbase
