// File store: the data store's non-volatile memory, one file written behind by its own thread.
#pragma once

#include "sw_drv/RTkernel/linux/src/threadfunc.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

constexpr uint32_t FILESTORE_HEADER_SIZE = 20;
constexpr const char* FILESTORE_BASE_NAME = "fdatasto";

// Construction errors, kept in the object.
enum FilestoreError : uint32_t {
  FILESTORE_OK = 0,
  FILESTORE_NO_FOLDER = 1,
  FILESTORE_NO_PATH = 2,
  FILESTORE_NO_FILE = 3,
  FILESTORE_NO_SEEK = 4,
  FILESTORE_NO_HEADER = 6,
};

class filestore {
public:
  explicit filestore(const char* folder);
  filestore(const filestore&) = delete;
  filestore& operator=(const filestore&) = delete;
  virtual ~filestore();

  // At most this many writes wait for the writer thread.
  static constexpr size_t kRequestLimit = 4096;
  // The most of a damaged file that is kept aside: far more than a store holds (548 bytes), so a
  // copy shows what took its place, but a file grown to megabytes is not copied whole.
  static constexpr size_t kAsideLimit = 65536;

  // Queues a copy of the bytes for the writer thread; false without a file. A write of the same
  // range as the latest waiting write that overlaps it replaces that one (the bytes on disk end
  // the same). While kRequestLimit writes wait, a write is refused (false, counted, logged once
  // per run of refusals): the data store then keeps its item dirty and saves it again later.
  bool write(const void* data, uint16_t length, uint16_t offset, uint32_t item = 0);
  size_t pendingCount();
  uint64_t refusedCount();
  // Reads from the file directly (queued writes are not seen); true when all bytes were read.
  bool read(void* buffer, uint16_t length, uint16_t offset);
  // Wakes the writer thread; whether the store has a file.
  bool wake();

  // A store whose thread never started counts as idle.
  bool isIdle() const { return m_thread == 0 || m_idle.load(); }
  uint32_t error() const { return m_error; }
  const std::string& path() const { return m_path; }
  // Items of requests that could not be written (a failed seek, write or sync), handed out once.
  uint16_t takeFailedItems(uint32_t* items, uint16_t max);
  // Number of completed syncs to the medium (one per batch that wrote anything).
  uint32_t syncCount() const { return m_syncs.load(); }

  // The file as construction found it, before anything was written: its size (0 for a new file)
  // and the bytes of its data area that it held.
  uint64_t foundSize() const { return m_foundSize; }
  uint32_t foundDataLength() const;
  // A damaged file: the first kAsideLimit bytes it held when found go to a copy of their own
  // (asideCopies), the file is cut back to the header and dataLength bytes when it is longer, and
  // one line names the file, the findings and the copy. Once per store.
  void damaged(const char* findings, uint32_t dataLength);
  // The copies of damaged files never replace one another: the first is asidePath() (the name
  // that older versions wrote), every later one asidePath() + "." + its number, counted on from 2.
  // Of the later ones only the last kLaterCopies stay, so that the first damage's settings, which
  // a service technician recovers, and the latest few are there, in bounded space.
  std::string asidePath() const { return m_path + ".damaged"; }
  static constexpr size_t kLaterCopies = 3;
  // The numbers of the later copies there now, ascending.
  std::vector<uint64_t> laterCopies() const;

private:
  struct Request {
    std::vector<uint8_t> data;
    uint16_t offset;
    uint32_t item;
  };

  // Writes the copy of what the file held when found; the text that names it for the log line.
  std::string keepAside();
  static void* threadEntry(void* self);
  void run();
  void writeBatch();

  std::string m_path;
  uint32_t m_error = FILESTORE_OK;
  uint64_t m_foundSize = 0;
  std::vector<uint8_t> m_found;  // the first kAsideLimit bytes found, released once judged
  int16_t m_handle = -1;
  std::deque<Request> m_queue;
  threadfunc::mutex m_queueLock;
  // The binary wake-up signal: giving it while given has no further effect.
  std::mutex m_signalLock;
  std::condition_variable m_signalCond;
  bool m_signal = true;
  std::atomic<bool> m_idle{false};
  std::atomic<bool> m_running{true};
  threadfunc::TThreadHandle m_thread = 0;
  std::vector<uint32_t> m_failed;  // guarded by m_queueLock
  uint64_t m_refused = 0;          // guarded by m_queueLock
  // Span of the waiting writes (a superset once the writer has taken some), guarded by m_queueLock.
  uint32_t m_queuedLow = 0;
  uint32_t m_queuedHigh = 0;
  bool m_refusing = false;         // guarded by m_queueLock
  bool m_failing = false;          // writer thread only: log a failure streak once
  std::atomic<uint32_t> m_syncs{0};
};

// The program creates plain stores; this variant only differs in how it was allocated.
class filestoreDynamic : public filestore {
public:
  using filestore::filestore;
};

void filestoreSetFolder(const char* folder);
bool filestoreCreate();
// The data store's memory functions (context and item are only used to report failures).
uint32_t filestoreRead(uint32_t context, uint32_t item, uint16_t offset, uint16_t length, void* buffer);
uint32_t filestoreWrite(uint32_t context, uint32_t item, uint16_t offset, uint16_t length, void* buffer);
uint16_t filestoreFailedWrites(uint32_t context, uint32_t* items, uint16_t max);
// The data store's view of the file as found, and its report of a damaged one (filestore::damaged).
uint32_t filestoreFoundLength(uint32_t context);
void filestoreDamaged(uint32_t context, const char* findings, uint32_t dataLength);
void filestoreFlush();
bool filestoreIsIdle();
bool filestoreClose();
// The global store, null when none was created.
filestore* filestoreGet();
