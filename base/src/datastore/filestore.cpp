// File store: "fdatasto.dat" with a 20-byte header, written behind by a thread in synced batches.
#include "base/src/datastore/filestore.h"

#include "base/src/debuglog/cdebug.h"
#include "platform/linux/base/src/files/filefunc.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

using namespace filefunc;

namespace {
std::unique_ptr<filestore> g_store;
bool g_hasName = false;
std::string g_name;
std::atomic<bool> g_pending{false};
}  // namespace

filestore::filestore(const char* folder) {
  const std::string folderText = folder ? folder : "";
  if (!folderText.empty() && !directoryCreate(folderText.c_str())) {
    m_error = FILESTORE_NO_FOLDER;
    return;
  }
  m_path = folderText + "\\" + "fdatasto.dat";

  const char* path = m_path.c_str();
  bool fresh = !fileExists(path);
  if (!fresh) {
    // An existing file that cannot be opened or read is left alone, and the store then has no
    // file. One shorter than its header (a power cut while it was first written) holds nothing
    // to keep: it is made again as on the first start, or the program could never start again.
    const int16_t h = fileOpenReadWrite(path);
    uint64_t size = 0;
    uint8_t first = 0;
    const bool sized = h >= 0 && fileGetSize(int(h), size);
    const bool tooShort = sized && size < FILESTORE_HEADER_SIZE;
    const bool ok = sized && (tooShort || (fileSeek(h, 0) && fileGetChar(h, &first)));
    if (ok && !tooShort) {
      // What the file held before this store writes to it, for a copy should the data store
      // find it damaged (a 30 MB file is not read whole).
      m_foundSize = size;
      m_found.resize(size_t(std::min<uint64_t>(size, kAsideLimit)));
      if (!fileSeek(h, 0) || !fileRead(h, m_found.data(), int32_t(m_found.size()))) m_found.clear();
    }
    if (h >= 0) fileClose(h);
    if (!ok) {
      m_error = FILESTORE_NO_FILE;
      return;
    }
    if (tooShort) {
      CDEBUG_LOGF(LEV_WARNING, "cFileStore", "%s was unusable (%u bytes, shorter than its header): made again with defaults",
                  path, unsigned(size));
      fresh = true;
    }
  }
  if (fresh) {
    // Opening for reading and writing creates the file and a missing parent folder.
    const int16_t h = fileOpenReadWrite(path);
    bool ok = h >= 0 && fileSeek(h, 0) && fileChangeSize(h, FILESTORE_HEADER_SIZE);
    for (uint32_t i = 0; ok && i < FILESTORE_HEADER_SIZE; ++i) ok = filePutChar(h, 0);
    if (h >= 0) ok = fileClose(h) && ok;
    if (!ok) {
      m_error = FILESTORE_NO_FILE;
      return;
    }
  }

  // The header byte is written as 0 on every construction.
  const int16_t h = fileOpenReadWrite(path);
  if (h < 0) {
    m_error = FILESTORE_NO_FILE;
  } else {
    if (!fileSeek(h, 0)) m_error = FILESTORE_NO_SEEK;
    else if (!filePutChar(h, 0)) m_error = FILESTORE_NO_HEADER;
    fileClose(h);
  }

  m_handle = fileOpenReadWrite(path);
  m_thread = threadfunc::ThreadCreate(99, threadEntry, this, 1048576, __FILE__, __LINE__,
                                      folderText + "_ThreadStarter");
}

filestore::~filestore() {
  m_running.store(false);
  wake();
  if (m_thread != 0) threadfunc::threadJoin(m_thread);
  if (m_handle >= 0) fileClose(m_handle);
}

bool filestore::write(const void* data, uint16_t length, uint16_t offset, uint32_t item) {
  if (m_handle < 0 || (data == nullptr && length != 0)) return false;
  Request request{std::vector<uint8_t>(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length),
                  offset, item};
  const uint32_t end = uint32_t(offset) + length;
  bool refusedNow = false;
  m_queueLock.lock();
  if (m_queue.empty()) {
    m_queuedLow = offset;
    m_queuedHigh = end;
  }
  // Only a write inside the span of the waiting ones can overlap one: a save writes its items in
  // rising order, so it never searches.
  const bool inside = !m_queue.empty() && offset < m_queuedHigh && end > m_queuedLow;
  for (auto waiting = m_queue.rbegin(); inside && waiting != m_queue.rend(); ++waiting) {
    const uint32_t waitingEnd = uint32_t(waiting->offset) + uint32_t(waiting->data.size());
    if (waiting->offset >= end || waitingEnd <= offset) continue;
    if (waiting->offset == offset && waitingEnd == end) {
      waiting->data = std::move(request.data);
      waiting->item = item;
      m_queueLock.unlock();
      return true;
    }
    break;  // a different range overlaps: the order of the two matters
  }
  const bool taken = m_queue.size() < kRequestLimit;
  if (taken) {
    m_queue.push_back(std::move(request));
    m_queuedLow = std::min(m_queuedLow, uint32_t(offset));
    m_queuedHigh = std::max(m_queuedHigh, end);
    m_refusing = false;
  } else {
    ++m_refused;
    refusedNow = !m_refusing;
    m_refusing = true;
  }
  m_queueLock.unlock();
  if (refusedNow)
    CDEBUG_LOGF(LEV_WARNING, "cFileStore", "%u writes wait for %s: further writes are refused until it catches up",
                unsigned(kRequestLimit), m_path.c_str());
  return taken;
}

size_t filestore::pendingCount() {
  std::lock_guard<threadfunc::mutex> guard(m_queueLock);
  return m_queue.size();
}

uint64_t filestore::refusedCount() {
  std::lock_guard<threadfunc::mutex> guard(m_queueLock);
  return m_refused;
}

bool filestore::read(void* buffer, uint16_t length, uint16_t offset) {
  if (m_handle < 0) return false;
  return fileSeek(m_handle, int32_t(offset) + int32_t(FILESTORE_HEADER_SIZE)) && fileRead(m_handle, buffer, int32_t(length));
}

uint32_t filestore::foundDataLength() const {
  if (m_foundSize <= FILESTORE_HEADER_SIZE) return 0;
  return uint32_t(std::min<uint64_t>(m_foundSize - FILESTORE_HEADER_SIZE, UINT32_MAX));
}

std::vector<uint64_t> filestore::laterCopies() const {
  const std::string first = asidePath();
  const std::string stem = pathBasenameExpanded(first) + ".";
  std::vector<uint64_t> numbers;
  // The folder read as it is: a pattern would take the folder's own name for one.
  DIR* folder = ::opendir(pathDirnameExpanded(first, false).c_str());
  if (folder == nullptr) return numbers;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) continue;
    const std::string digits = name.substr(stem.size());
    // Digits only, and few enough to count on: a name of anything else is no copy of ours.
    if (digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    numbers.push_back(std::stoull(digits));
  }
  ::closedir(folder);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::string filestore::keepAside() {
  const std::string first = asidePath();
  std::vector<uint64_t> later = laterCopies();
  // A first copy that a technician took away while later ones stay is not made again: the next
  // number keeps the copies in the order of their damage.
  const bool isFirst = later.empty() && !fileExists(first);
  const uint64_t number = isFirst ? 0 : (later.empty() ? 2 : std::max<uint64_t>(later.back() + 1, 2));
  const std::string copy = isFirst ? first : first + "." + std::to_string(number);
  const std::vector<unsigned char> bytes(m_found.begin(), m_found.end());
  if (!fileWriteBytes(copy, bytes, kOpenWriteTruncate)) {
    fileDelete(copy);  // a part of the file is no copy of it
    return "could not be kept aside as " + copy + " (earlier copies are kept)";
  }
  std::string text = "kept aside as " + copy + " (";
  text += m_found.size() < m_foundSize ? "its first " + std::to_string(m_found.size()) + " bytes)"
                                       : std::to_string(m_found.size()) + " bytes)";
  if (isFirst) return text;
  // Only now that the new copy is whole does the oldest later one go.
  later.push_back(number);
  std::string removed;
  while (later.size() > kLaterCopies) {
    const std::string oldest = first + "." + std::to_string(later.front());
    if (fileDelete(oldest)) removed += (removed.empty() ? "" : ", ") + oldest;
    later.erase(later.begin());
  }
  if (!removed.empty())
    text += ", " + removed + " removed: the first copy and the last " + std::to_string(kLaterCopies) + " are kept";
  return text;
}

void filestore::damaged(const char* findings, uint32_t dataLength) {
  if (m_handle < 0) return;
  const std::string aside = m_found.empty() ? std::string("nothing kept aside") : keepAside();
  const uint64_t complete = uint64_t(FILESTORE_HEADER_SIZE) + dataLength;
  // Only a file longer than the store is cut: the data store writes every item again at once.
  const bool cut = m_foundSize > complete && fileChangeSize(m_handle, uint32_t(complete));
  CDEBUG_LOGF(LEV_WARNING, "cFileStore", "%s was damaged (%llu bytes, a complete store is %llu): %s; %s; %s", m_path.c_str(),
              static_cast<unsigned long long>(m_foundSize), static_cast<unsigned long long>(complete), findings,
              aside.c_str(), cut ? "cut back and written again" : "written again");
  m_found.clear();
  m_found.shrink_to_fit();
}

bool filestore::wake() {
  m_idle.store(false);
  {
    std::lock_guard<std::mutex> guard(m_signalLock);
    m_signal = true;
  }
  m_signalCond.notify_one();
  return m_handle >= 0;
}

uint16_t filestore::takeFailedItems(uint32_t* items, uint16_t max) {
  m_queueLock.lock();
  uint16_t count = 0;
  while (count < max && !m_failed.empty()) {
    items[count++] = m_failed.back();
    m_failed.pop_back();
  }
  m_queueLock.unlock();
  return count;
}

void* filestore::threadEntry(void* self) {
  static_cast<filestore*>(self)->run();
  return nullptr;
}

void filestore::run() {
  while (m_running.load()) {
    {
      std::unique_lock<std::mutex> guard(m_signalLock);
      m_signalCond.wait(guard, [this] { return m_signal; });
      m_signal = false;
    }
    writeBatch();
    m_idle.store(true);
  }
}

void filestore::writeBatch() {
  bool good = m_handle >= 0;
  bool wrote = false;
  std::vector<uint32_t> written;
  std::vector<uint32_t> failed;
  for (;;) {
    m_queueLock.lock();
    if (m_queue.empty()) {
      m_queueLock.unlock();
      break;
    }
    Request request = std::move(m_queue.front());
    m_queue.pop_front();
    m_queueLock.unlock();
    if (good) {
      const int32_t position = int32_t(request.offset) + int32_t(FILESTORE_HEADER_SIZE);
      if (fileSeek(m_handle, position) && fileWrite(m_handle, request.data.data(), int32_t(request.data.size()))) {
        wrote = true;
        written.push_back(request.item);
        continue;
      }
      good = false;
      if (!m_failing)
        CDEBUG_LOGF(LEV_CRITICAL, "cFileStore", "writing %s at offset %d failed, the batch is saved again later",
                    m_path.c_str(), int(position));
    }
    // The rest of a failed batch is not written; its items go back to the data store.
    failed.push_back(request.item);
  }
  if (good && wrote) {
    if (fileFlush(m_handle)) {
      m_syncs.fetch_add(1);
    } else {
      good = false;
      if (!m_failing) CDEBUG_LOGF(LEV_CRITICAL, "cFileStore", "syncing %s failed, the batch is saved again later", m_path.c_str());
      failed.insert(failed.end(), written.begin(), written.end());
    }
  }
  if (!failed.empty()) {
    m_failing = true;
    m_queueLock.lock();
    m_failed.insert(m_failed.end(), failed.begin(), failed.end());
    m_queueLock.unlock();
  } else if (m_failing && wrote) {
    m_failing = false;
    CDEBUG_LOGF(LEV_INFO, "cFileStore", "writing %s works again", m_path.c_str());
  }
}

void filestoreSetFolder(const char* folder) {
  g_hasName = folder != nullptr;
  g_name = folder ? std::string(folder) + "\\" + FILESTORE_BASE_NAME : std::string();
}

bool filestoreCreate() {
  g_store.reset();
  g_store.reset(new (std::nothrow) filestore(g_hasName ? g_name.c_str() : FILESTORE_BASE_NAME));
  g_pending.store(false);
  return g_store != nullptr;
}

uint32_t filestoreRead(uint32_t, uint32_t, uint16_t offset, uint16_t length, void* buffer) {
  return g_store && g_store->read(buffer, length, offset) ? 1 : 0;
}

uint32_t filestoreWrite(uint32_t, uint32_t item, uint16_t offset, uint16_t length, void* buffer) {
  if (!g_store || !g_store->write(buffer, length, offset, item)) return 0;
  g_pending.store(true);
  return 1;
}

uint16_t filestoreFailedWrites(uint32_t, uint32_t* items, uint16_t max) {
  return g_store ? g_store->takeFailedItems(items, max) : 0;
}

uint32_t filestoreFoundLength(uint32_t) { return g_store ? g_store->foundDataLength() : 0; }

void filestoreDamaged(uint32_t, const char* findings, uint32_t dataLength) {
  if (g_store) g_store->damaged(findings ? findings : "", dataLength);
}

void filestoreFlush() {
  if (g_store && g_pending.load()) {
    g_store->wake();
    g_pending.store(false);
  }
}

bool filestoreIsIdle() { return g_store && g_store->isIdle(); }

bool filestoreClose() {
  if (!g_store) return false;
  filestoreFlush();
  while (!g_store->isIdle()) threadfunc::sleep(500);
  g_store.reset();
  return true;
}

filestore* filestoreGet() { return g_store.get(); }
