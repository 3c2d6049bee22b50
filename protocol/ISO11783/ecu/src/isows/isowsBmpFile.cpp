// The BMP reader on files: the file as a byte source, the record's release and the bitmap value of a file.
#include <cstdio>
#include <string>

#include "platform/linux/base/src/files/filefunc.h"
#include "protocol/ISO11783/ecu/src/isows/isowsBmpDecode.h"
#include "protocol/ISO11783/ecu/src/isows/isowsObjFunctions.h"

namespace {

class TFileSource : public TBitmapSource {
public:
  explicit TFileSource(int handle) : m_handle(handle) {}
  bool size(uint64_t& out) override { return filefunc::fileGetSize(m_handle, out); }
  bool read(uint8_t* to, uint32_t count) override {
    return count == 0 || filefunc::fileRead(m_handle, to, static_cast<int32_t>(count));
  }
  bool seek(uint32_t offset) override {
    return offset <= 0x7FFFFFFFu && filefunc::fileSeek(m_handle, static_cast<int32_t>(offset));
  }

private:
  int m_handle;
};

// The file is closed on every path after it was opened.
class TOpenFile {
public:
  explicit TOpenFile(const std::string& path) : m_handle(filefunc::fileOpenRead(path)) {}
  ~TOpenFile() {
    if (m_handle >= 0) filefunc::fileClose(m_handle);
  }
  TOpenFile(const TOpenFile&) = delete;
  TOpenFile& operator=(const TOpenFile&) = delete;
  int handle() const { return m_handle; }

private:
  int m_handle;
};

void toStandardOutput(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

namespace IsoWsObjFunctions {

TIsoBitmapRecord* readBitmapFile(const std::string& path) {
  if (!filefunc::fileExists(path)) return nullptr;
  TOpenFile file(path);
  if (file.handle() < 0) {
    toStandardOutput(std::string(kIsowsBitmapErrorPrefix) + "Unable to open file '" + path + "'");
    return nullptr;
  }
  TFileSource source(file.handle());
  return isowsDecodeBitmap(source, path, toStandardOutput);
}

void freeBitmap(TIsoBitmapRecord*& record) {
  if (record == nullptr) return;
  delete[] record->data;
  delete record;
  record = nullptr;
}

TIsoBitmapData loadBitmapData(const std::string& path) {
  TIsoBitmapRecord* record = readBitmapFile(path);
  TIsoBitmapData value(record);
  freeBitmap(record);
  return value;
}

}  // namespace IsoWsObjFunctions
