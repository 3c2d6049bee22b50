// Serial service protocol, file access: messages 0x1500 to 0x1556 on the terminal's file system.
//
// The service computer never sees process descriptors: a handle it is given names an entry of
// this session's table of files opened through the protocol, and every file of a session is
// closed when the session ends (a new connect, or the end of the process).
#include "base/src/serial/serialLink.h"

#include "base/src/debuglog/cdebug.h"
#include "platform/linux/base/src/files/filefunc.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace filefunc;

namespace {

constexpr uint32_t kBlockSize = 100;
constexpr uint32_t kMaxWriteBlocks = 655;  // 655 blocks of 100 bytes keep the buffer within 16 bits
constexpr uint16_t kSessionFiles = 16;
constexpr uint32_t kNoHandle = 0xFFFFFFFFu;  // a failed open answers the negative handle -1

enum Status : uint8_t {
  ST_OK = 0, ST_DISK_INFO = 1, ST_FREE = 2, ST_TOTAL = 3, ST_OPEN_RW = 4, ST_OPEN_READ = 5, ST_CLOSE = 6,
  ST_FLUSH = 7, ST_RENAME = 8, ST_CHANGE_SIZE = 9, ST_GET_SIZE = 10, ST_READ = 11, ST_WRITE = 12, ST_DELETE = 13,
  ST_SEEK_RELATIVE = 14, ST_SEEK = 15, ST_TELL = 16, ST_FIND_FIRST = 17, ST_FIND_NEXT = 18, ST_CREATE_FOLDER = 19,
  ST_COPY = 20, ST_SET_DRIVE = 21, ST_GET_DRIVE = 22, ST_CHANGE_FOLDER = 23,
};

struct LengthRule {
  uint16_t id;
  uint8_t minimum;
  uint8_t maximum;
};

constexpr LengthRule kRules[] = {
    {0x1500, 1, 1},   {0x1502, 1, 1},   {0x1504, 1, 1},   {0x1506, 2, 81},  {0x1508, 2, 81},  {0x150A, 4, 4},
    {0x150C, 4, 4},   {0x150E, 4, 82},  {0x1510, 8, 8},   {0x1512, 4, 4},   {0x1514, 8, 8},   {0x1516, 8, 8},
    {0x1518, 4, 4},   {0x151A, 12, 12}, {0x151C, 10, 100}, {0x151E, 0, 0},  {0x1520, 4, 4},   {0x1522, 2, 81},
    {0x1524, 2, 81},  {0x1526, 8, 8},   {0x1528, 8, 8},   {0x1530, 4, 4},   {0x1532, 5, 5},   {0x1534, 8, 8},
    {0x1536, 4, 4},   {0x1538, 12, 12}, {0x153A, 10, 100}, {0x153C, 0, 0},  {0x153E, 5, 5},   {0x1540, 4, 4},
    {0x1542, 4, 4},   {0x1544, 2, 81},  {0x1546, 0, 0},   {0x1548, 2, 81},  {0x1550, 4, 82},  {0x1552, 1, 1},
    {0x1554, 0, 0},   {0x1556, 2, 81},
};

const LengthRule* ruleOf(uint16_t id) {
  for (const LengthRule& rule : kRules)
    if (rule.id == id) return &rule;
  return nullptr;
}

// Reads fields of a request payload; any read past its end marks the payload malformed.
class Payload {
public:
  Payload(const uint8_t* frame, uint8_t length) : m_data(frame + 3), m_size(length) {}
  bool ok() const { return m_ok; }
  size_t remaining() const { return m_size - m_at; }
  uint8_t u8() { return take(1) ? m_data[m_at - 1] : 0; }
  uint32_t u32() {
    if (!take(4)) return 0;
    const uint8_t* p = m_data + m_at - 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  std::string text() {
    const uint8_t length = u8();
    if (!take(length)) return std::string();
    return std::string(reinterpret_cast<const char*>(m_data + m_at - length), length);
  }
  const uint8_t* bytes(size_t count) { return take(count) ? m_data + m_at - count : nullptr; }

private:
  bool take(size_t count) {
    if (!m_ok || count > m_size - m_at) {
      m_ok = false;
      return false;
    }
    m_at += count;
    return true;
  }
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
  bool m_ok = true;
};

// Lays out an answer frame (id, length, status, data) within the answer buffer.
class Answer {
public:
  Answer(SerialLinkResult& result, uint16_t id) : m_buffer(result.answerBuffer), m_capacity(result.answerCapacity) {
    m_buffer[0] = uint8_t(id & 0xFF);
    m_buffer[1] = uint8_t(id >> 8);
    m_buffer[3] = ST_OK;
    m_at = 4;
    result.answerId = id;
  }
  void status(uint8_t value) { m_buffer[3] = value; }
  size_t room() const { return m_capacity - m_at; }
  void u8(uint8_t value) { put(&value, 1); }
  void u32(uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    put(bytes, 4);
  }
  // A text: its length byte and its characters, cut to the given maximum.
  void text(const std::string& value, size_t maximum = 255) {
    const size_t length = std::min({value.size(), maximum, size_t(255)});
    u8(uint8_t(length));
    put(value.data(), length);
  }
  void put(const void* data, size_t count) {
    if (count > room()) count = room();
    std::memcpy(m_buffer + m_at, data, count);
    m_at += count;
  }
  uint16_t finish() {
    m_buffer[2] = uint8_t(m_at - 3);
    return uint16_t(m_at);
  }

private:
  uint8_t* m_buffer;
  size_t m_capacity;
  size_t m_at;
};

struct ReadTransfer {
  bool active = false;
  uint16_t handle = 0;
  uint32_t size = 0;
  uint32_t blocks = 0;
  std::vector<char> line;  // line reads only
};

struct WriteTransfer {
  bool active = false;
  uint16_t handle = 0;
  uint32_t blocks = 0;
  uint32_t next = 0;
  uint32_t collected = 0;
  bool complete = false;
  std::vector<uint8_t> buffer;
};

// The files and transfers of the current session.
class Session {
public:
  ~Session() { end(); }

  uint32_t add(int16_t fd) {
    for (uint16_t i = 0; i < kSessionFiles; ++i) {
      if (m_files[i] < 0) {
        m_files[i] = fd;
        return uint32_t(i) + 1;
      }
    }
    CDEBUG_LOGF(LEV_WARNING, "cSerialLink", "more than %d files opened by the service computer", int(kSessionFiles));
    fileClose(fd);
    return kNoHandle;
  }
  // The descriptor behind a handle of this session, -1 for none.
  int16_t fd(uint32_t handle) const {
    const uint16_t index = uint16_t(handle & 0xFFFF);
    return index >= 1 && index <= kSessionFiles ? m_files[index - 1] : int16_t(-1);
  }
  bool close(uint32_t handle) {
    const int16_t descriptor = fd(handle);
    if (descriptor < 0) return false;
    m_files[(handle & 0xFFFF) - 1] = -1;
    return fileClose(descriptor);
  }
  void end() {
    for (int16_t& descriptor : m_files) {
      if (descriptor >= 0) fileClose(descriptor);
      descriptor = -1;
    }
    readFile = ReadTransfer{};
    readLine = ReadTransfer{};
    writeFile = WriteTransfer{};
    writeLine = WriteTransfer{};
  }

  ReadTransfer readFile;
  ReadTransfer readLine;
  WriteTransfer writeFile;
  WriteTransfer writeLine;

private:
  int16_t m_files[kSessionFiles] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

Session& session() {
  static Session instance;
  return instance;
}

// The terminal has no drive letters: such a path comes from a station that assumes another file
// system, and it is refused (and logged) rather than taken as a relative name.
bool usablePath(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') {
    CDEBUG_LOGF(LEV_WARNING, "cSerialLink", "path with a drive letter refused: %s", path.c_str());
    return false;
  }
  return true;
}

uint32_t blocksOf(uint32_t size) { return size / kBlockSize + (size % kBlockSize ? 1 : 0); }

// Answers one block of a read transfer, from the file or from the line buffer.
void readBlock(Answer& answer, ReadTransfer& transfer, uint32_t handle, uint32_t block, bool fromLine) {
  answer.u32(handle);
  answer.u32(block);
  if (!transfer.active || transfer.handle != uint16_t(handle & 0xFFFF) || block >= transfer.blocks) {
    answer.status(ST_READ);
    answer.u8(0);
    return;
  }
  const uint32_t start = block * kBlockSize;
  const uint32_t count = std::min(kBlockSize, transfer.size - start);
  uint8_t data[kBlockSize];
  bool ok;
  if (fromLine) {
    ok = start + count <= transfer.line.size();
    if (ok) std::memcpy(data, transfer.line.data() + start, count);
  } else {
    const int16_t descriptor = session().fd(handle);
    ok = fileSeek(descriptor, int32_t(start)) && fileRead(descriptor, data, int32_t(count));
  }
  if (!ok) {
    answer.status(ST_READ);
    answer.u8(0);
    return;
  }
  answer.u8(uint8_t(count));
  answer.put(data, count);
}

void startWrite(Answer& answer, WriteTransfer& transfer, uint32_t handle, uint32_t blocks) {
  if (transfer.active || blocks == 0 || blocks > kMaxWriteBlocks || session().fd(handle) < 0) {
    answer.status(ST_WRITE);
    return;
  }
  transfer = WriteTransfer{};
  transfer.buffer.assign(size_t(blocks) * kBlockSize, 0);
  transfer.active = true;
  transfer.handle = uint16_t(handle & 0xFFFF);
  transfer.blocks = blocks;
}

void writeBlock(Answer& answer, WriteTransfer& transfer, uint32_t handle, uint32_t block, const uint8_t* data,
                uint8_t count) {
  if (!transfer.active || transfer.handle != uint16_t(handle & 0xFFFF)) {
    answer.status(ST_WRITE);
    answer.u32(0);
    answer.u8(0);
    return;
  }
  // Only the expected block is stored, and nothing once the last one is in.
  if (!transfer.complete && block == transfer.next && count <= kBlockSize &&
      transfer.collected + count <= transfer.buffer.size()) {
    std::memcpy(transfer.buffer.data() + transfer.collected, data, count);
    transfer.collected += count;
    if (block == transfer.blocks - 1) transfer.complete = true;
    else ++transfer.next;
  }
  answer.u32(transfer.next);
  answer.u8(transfer.complete ? 1 : 0);
}

void finishWrite(Answer& answer, WriteTransfer& transfer, bool asLine) {
  if (!transfer.active || !transfer.complete) {
    answer.status(ST_WRITE);
    return;
  }
  const int16_t descriptor = session().fd(transfer.handle);
  bool ok;
  if (asLine) {
    ok = descriptor >= 0 &&
         fileWriteLine(int(descriptor), std::string(reinterpret_cast<const char*>(transfer.buffer.data()), transfer.collected));
  } else {
    ok = descriptor >= 0 && fileWrite(descriptor, transfer.buffer.data(), int32_t(transfer.collected));
  }
  if (!ok) answer.status(ST_WRITE);
  transfer = WriteTransfer{};
}

void findAnswer(Answer& answer, bool found, const TFindRecord& record, const std::string* pattern) {
  const std::string name = found ? std::string(record.name, strnlen(record.name, sizeof record.name)) : std::string();
  if (pattern) {
    // The pattern is echoed only as far as it leaves room for the record and the found name.
    const size_t fixed = 1 + 13 + 1 + name.size();
    answer.text(*pattern, answer.room() > fixed ? answer.room() - fixed : 0);
  }
  answer.u8(found ? record.attributes : 0);
  answer.u32(found ? record.time : 0);
  answer.u32(found ? record.date : 0);
  answer.u32(found ? record.size : 0);
  answer.text(name);
}

// Executes one request; false when its payload does not hold what its fields announce.
bool execute(uint16_t id, Payload& in, Answer& out) {
  Session& s = session();
  switch (id) {
    case 0x1500: {
      const char drive = char(in.u8());
      uint32_t freeBytes = 0, totalBytes = 0;
      if (!fileDiskSpace(drive, &freeBytes, &totalBytes)) out.status(ST_DISK_INFO);
      out.u8(uint8_t(drive));
      out.u32(freeBytes);
      out.u32(totalBytes);
      return true;
    }
    case 0x1502:
    case 0x1504: {
      const char drive = char(in.u8());
      const int64_t value = id == 0x1502 ? fileDiskFree(drive) : fileDiskTotal(drive);
      if (value < 0 || value > INT32_MAX) out.status(id == 0x1502 ? ST_FREE : ST_TOTAL);
      out.u8(uint8_t(drive));
      out.u32(uint32_t(uint64_t(value)));
      return true;
    }
    case 0x1506:
    case 0x1508: {
      const std::string path = in.text();
      if (!in.ok()) return false;
      uint32_t handle = kNoHandle;
      if (usablePath(path)) {
        const int16_t fd = id == 0x1506 ? fileOpenReadWrite(path.c_str()) : fileOpenRead(path.c_str());
        if (fd >= 0) handle = s.add(fd);
      }
      if (handle == kNoHandle) out.status(id == 0x1506 ? ST_OPEN_RW : ST_OPEN_READ);
      out.text(path);
      out.u32(handle);
      return true;
    }
    case 0x150A: {
      const uint32_t handle = in.u32();
      if (!s.close(handle)) out.status(ST_CLOSE);
      out.u32(handle);
      return true;
    }
    case 0x150C: {
      const uint32_t handle = in.u32();
      if (!fileFlush(s.fd(handle))) out.status(ST_FLUSH);
      out.u32(handle);
      return true;
    }
    case 0x150E:
    case 0x1550: {
      const std::string first = in.text();
      const std::string second = in.text();
      if (!in.ok()) return false;
      const bool usable = usablePath(first) && usablePath(second);
      if (id == 0x150E) {
        if (!usable || !fileRename(first.c_str(), second.c_str())) out.status(ST_RENAME);
      } else {
        if (!usable || !fileCopy(second.c_str(), first.c_str())) out.status(ST_COPY);
      }
      out.text(first);
      out.text(second);
      return true;
    }
    case 0x1510: {
      const uint32_t handle = in.u32();
      const uint32_t size = in.u32();
      if (!fileChangeSize(s.fd(handle), size)) out.status(ST_CHANGE_SIZE);
      out.u32(handle);
      return true;
    }
    case 0x1512: {
      const uint32_t handle = in.u32();
      uint32_t size = 0;
      if (!fileGetSize(s.fd(handle), &size)) out.status(ST_GET_SIZE);
      out.u32(handle);
      out.u32(size);
      return true;
    }
    case 0x1514: {
      const uint32_t handle = in.u32();
      const uint32_t limit = in.u32();
      uint32_t size = 0;
      if (s.readFile.active || !fileGetSize(s.fd(handle), &size)) {
        out.status(ST_READ);
        out.u32(handle);
        out.u32(0);
        out.u32(0);
        return true;
      }
      // The limit is a byte count: compared unsigned, so a large one means "the whole file".
      ReadTransfer& t = s.readFile;
      t = ReadTransfer{};
      t.active = true;
      t.handle = uint16_t(handle & 0xFFFF);
      t.size = std::min(size, limit);
      t.blocks = blocksOf(t.size);
      out.u32(handle);
      out.u32(t.size);
      out.u32(t.blocks);
      return true;
    }
    case 0x1516:
    case 0x1534: {
      const uint32_t handle = in.u32();
      const uint32_t block = in.u32();
      readBlock(out, id == 0x1516 ? s.readFile : s.readLine, handle, block, id == 0x1534);
      return true;
    }
    case 0x1518:
    case 0x1536: {
      const uint32_t handle = in.u32();
      ReadTransfer& t = id == 0x1518 ? s.readFile : s.readLine;
      if (!t.active || t.handle != uint16_t(handle & 0xFFFF)) out.status(ST_READ);
      else t = ReadTransfer{};
      return true;
    }
    case 0x151A:
    case 0x1538: {
      const uint32_t handle = in.u32();
      in.u32();  // not evaluated
      const uint32_t blocks = in.u32();
      startWrite(out, id == 0x151A ? s.writeFile : s.writeLine, handle, blocks);
      return true;
    }
    case 0x151C:
    case 0x153A: {
      const uint32_t handle = in.u32();
      const uint32_t block = in.u32();
      const uint8_t count = in.u8();
      const uint8_t* data = in.bytes(count);
      if (!in.ok()) return false;
      writeBlock(out, id == 0x151C ? s.writeFile : s.writeLine, handle, block, data, count);
      return true;
    }
    case 0x151E:
    case 0x153C:
      finishWrite(out, id == 0x151E ? s.writeFile : s.writeLine, id == 0x153C);
      return true;
    case 0x1520: {
      const uint32_t handle = in.u32();
      const bool atEnd = fileReadChar(s.fd(handle));
      out.u32(handle);
      out.u8(atEnd ? 1 : 0);
      return true;
    }
    case 0x1522:
    case 0x1524:
    case 0x1548:
    case 0x1556: {
      const std::string path = in.text();
      if (!in.ok()) return false;
      const bool usable = usablePath(path);
      out.text(path);
      if (id == 0x1524) out.u8(usable && fileExists(path.c_str()) ? 1 : 0);
      else if (id == 0x1522 && !(usable && fileDelete(path.c_str()))) out.status(ST_DELETE);
      else if (id == 0x1548 && !(usable && directoryCreate(path.c_str()))) out.status(ST_CREATE_FOLDER);
      else if (id == 0x1556 && !(usable && changeDirectory(path.c_str()))) out.status(ST_CHANGE_FOLDER);
      return true;
    }
    case 0x1526:
    case 0x1528: {
      const uint32_t handle = in.u32();
      const int32_t offset = int32_t(in.u32());
      const bool ok = id == 0x1526 ? fileSeek(s.fd(handle), offset) : fileSeekRelative(s.fd(handle), offset);
      if (!ok) out.status(id == 0x1526 ? ST_SEEK : ST_SEEK_RELATIVE);
      out.u32(handle);
      return true;
    }
    case 0x1530: {
      const uint32_t handle = in.u32();
      int32_t position = fileTell(s.fd(handle));
      if (position < 0) {
        out.status(ST_TELL);
        position = 0;
      }
      out.u32(handle);
      out.u32(uint32_t(position));
      return true;
    }
    case 0x1532: {
      const uint32_t handle = in.u32();
      const uint8_t maximum = in.u8();
      ReadTransfer& t = s.readLine;
      out.u32(handle);
      if (t.active || maximum == 0) {
        out.status(ST_READ);
        out.u32(0);
        out.u32(0);
        return true;
      }
      std::vector<char> line(maximum, 0);
      if (!fileReadLine(s.fd(handle), line.data(), maximum)) {
        out.status(ST_READ);
        out.u32(0);
        out.u32(0);
        return true;
      }
      t = ReadTransfer{};
      t.active = true;
      t.handle = uint16_t(handle & 0xFFFF);
      t.size = uint32_t(strnlen(line.data(), line.size()));
      t.blocks = blocksOf(t.size);
      t.line = std::move(line);
      out.u32(t.size);
      out.u32(t.blocks);
      return true;
    }
    case 0x153E: {
      const uint32_t handle = in.u32();
      const uint8_t byte = in.u8();
      if (!filePutChar(s.fd(handle), byte)) out.status(ST_WRITE);
      out.u32(handle);
      return true;
    }
    case 0x1540: {
      const uint32_t handle = in.u32();
      uint8_t byte = 0;
      if (!fileGetChar(s.fd(handle), &byte)) {
        out.status(ST_READ);
        byte = 0;
      }
      out.u32(handle);
      out.u8(byte);
      return true;
    }
    case 0x1542: {
      const uint32_t handle = in.u32();
      if (!fileUngetChar(s.fd(handle))) out.status(ST_READ);
      out.u32(handle);
      return true;
    }
    case 0x1544: {
      const std::string pattern = in.text();
      if (!in.ok()) return false;
      TFindRecord record{};
      const bool found = usablePath(pattern) && fileFindFirst(&record, pattern.c_str());
      if (!found) out.status(ST_FIND_FIRST);
      findAnswer(out, found, record, &pattern);
      return true;
    }
    case 0x1546: {
      TFindRecord record{};
      const bool found = fileFindNext(&record);
      if (!found) out.status(ST_FIND_NEXT);
      findAnswer(out, found, record, nullptr);
      return true;
    }
    case 0x1552:
      if (!fileSetDrive(char(in.u8()))) out.status(ST_SET_DRIVE);
      return true;
    case 0x1554: {
      char drive = '/';
      if (!fileGetDrive(&drive)) out.status(ST_GET_DRIVE);
      out.u8(uint8_t(drive));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool serialLinkFileHandler(uint32_t phase, uint16_t id, uint32_t argument, const uint8_t* frame,
                           SerialLinkResult* result) {
  const LengthRule* rule = ruleOf(id);
  if (rule == nullptr || result == nullptr) return false;
  switch (phase) {
    case SL_PHASE_ID:
      result->resultCode = SL_RESULT_KNOWN;
      return true;
    case SL_PHASE_LENGTH:
      result->resultCode = argument >= rule->minimum && argument <= rule->maximum ? SL_RESULT_LENGTH_OK
                                                                                 : SL_RESULT_LENGTH_BAD;
      return true;
    case SL_PHASE_EXECUTE: {
      Payload in(frame, uint8_t(argument & 0xFF));
      Answer out(*result, uint16_t(id + 1));
      if (!execute(id, in, out)) {
        CDEBUG_LOGF(LEV_WARNING, "cSerialLink", "request 0x%04X: payload does not hold its fields", unsigned(id));
        result->resultCode = SL_RESULT_LENGTH_BAD;
        return true;
      }
      result->answerLength = out.finish();
      result->resultCode = SL_RESULT_ANSWER;
      return true;
    }
    default:
      return false;
  }
}

void serialLinkEndSession() { session().end(); }
