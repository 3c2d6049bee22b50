// The language module: its state, registering the languages of the folder, selecting one and handing out texts by slot.
#include "protocol/ISO11783/objpool/src/language/xlate.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "base/src/sigslot/libbaseSignal.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjWorkingSet.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {

// The largest language file read: 420 texts of at most 16000 bytes and a header.
constexpr uint32_t kMaxFileSize = 8u * 1024 * 1024;
constexpr size_t kMaxLanguages = 64;

struct XlateState {
  std::string basePath;
  ObjectPool* pool = nullptr;
  // Lets go of the pool when it is destroyed, so that no text is ever read from a dead pool.
  std::unique_ptr<libbase::Slot<ObjectPool::TState>> poolWatch;
  uint16_t languageCode = kXlateEnglish;
  TIsoFontSupport fontSupport;
  TXlateHeader header;        // the file last read
  TXlateHeader loadedHeader;  // the file whose texts are loaded
  TXlateTexts texts;
  std::map<uint16_t, uint16_t> objectIndex;  // String Variable id -> slot

  XlateState() {
    for (uint16_t slot = 0; slot < kXlateSlotCount; ++slot)
      if (xlateSlot(slot).objectId != 0xFFFF) objectIndex.emplace(xlateSlot(slot).objectId, slot);
  }
};

XlateState& state() {
  static XlateState s;
  return s;
}

// An open file, closed when it goes out of scope.
class FileHandle {
public:
  explicit FileHandle(const std::string& name) : mHandle(xlateFileOpen(name)) {}
  ~FileHandle() { xlateFileClose(mHandle); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return mHandle; }
  bool ok() const { return mHandle >= 0; }

private:
  int mHandle;
};

std::string fileName(uint16_t code) {
  return std::string(kXlateFilePrefix) + static_cast<char>(code & 0xFF) + static_cast<char>(code >> 8);
}
std::string codeText(uint16_t code) {
  const auto printable = [](int c) { return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?'; };
  return std::string{printable(code & 0xFF), printable(code >> 8)};
}
bool isAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int toLower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
// Both letters lower-cased; 0 for a code that is not two ASCII letters (it can name no file).
uint16_t lowerCode(uint16_t code) {
  const int first = code & 0xFF;
  const int second = code >> 8;
  if (!isAsciiLetter(first) || !isAsciiLetter(second)) return 0;
  return static_cast<uint16_t>(toLower(first) | (toLower(second) << 8));
}

// Reads and checks the header of the file into the state's header record.
bool readHeader(const std::string& name) {
  XlateState& s = state();
  s.header = TXlateHeader();
  s.header.fontSupport = s.fontSupport;
  FileHandle file(name);
  uint32_t size = 0;
  if (!file.ok() || !xlateFileSize(file.get(), size)) {
    CDEBUG_LOGF(LEV_WARNING, "cXlate", "Language file %s cannot be read", name.c_str());
    return false;
  }
  if (size == 0 || size > kMaxFileSize) {
    CDEBUG_LOGF(LEV_WARNING, "cXlate", "Language file %s refused: size %u (at most %u)", name.c_str(), size,
                kMaxFileSize);
    return false;
  }
  std::vector<char> buffer(size);
  if (!xlateFileRead(file.get(), buffer.data(), size)) {
    CDEBUG_LOGF(LEV_WARNING, "cXlate", "Language file %s cannot be read", name.c_str());
    return false;
  }
  if (!xlateParseHeader(buffer.data(), buffer.size(), s.fontSupport, s.header)) {
    CDEBUG_LOGF(LEV_WARNING, "cXlate", "Language file %s refused: header check flags 0x%02X of 0x3F", name.c_str(),
                s.header.checkFlags);
    return false;
  }
  return true;
}

bool loadFile(const std::string& name) {
  XlateState& s = state();
  s.texts.Clear();
  if (!readHeader(name)) return false;
  FileHandle file(name);
  if (!file.ok() || !xlateFileSeek(file.get(), s.header.textBegin)) {
    CDEBUG_LOGF(LEV_WARNING, "cXlate", "Language file %s cannot be read", name.c_str());
    return false;
  }
  const int handle = file.get();
  const bool loaded = s.texts.Load([handle](uint8_t* bytes, uint32_t count) { return xlateFileRead(handle, bytes, count); },
                                   s.header.TextLength());
  if (!loaded) {
    CDEBUG_LOGF(LEV_WARNING, "cXlate", "Language file %s refused: a text of more than %u bytes or a short read",
                name.c_str(), TXlateTexts::kBlockSize);
    return false;
  }
  s.loadedHeader = s.header;
  CDEBUG_LOGF(LEV_INFO, "cXlate", "Language file %s: %u texts in %u blocks, version %u", name.c_str(),
              s.texts.TextCount(), static_cast<unsigned>(s.texts.BlockCount()), s.loadedHeader.FileVersion());
  return true;
}

void freeTexts() {
  XlateState& s = state();
  s.texts.Clear();
  s.loadedHeader = TXlateHeader();
}

void keepPool(ObjectPool* pool) {
  XlateState& s = state();
  if (pool == s.pool && (pool == nullptr || s.poolWatch)) return;
  s.poolWatch.reset();
  s.pool = pool;
  if (pool == nullptr) return;
  s.poolWatch.reset(new libbase::Slot<ObjectPool::TState>([pool](ObjectPool::TState poolState) {
    if (poolState == ObjectPool::kStateDestroyed && state().pool == pool) state().pool = nullptr;
  }));
  pool->getStateSignal().connect(s.poolWatch.get());
}

}  // namespace

void xlateSetBasePath(const std::string& folder) { state().basePath = folder; }
const std::string& xlateGetBasePath() { return state().basePath; }

bool xlateLoad(ObjectPool* pool, const TIsoFontSupport& fontSupport) {
  XlateState& s = state();
  keepPool(pool);
  s.fontSupport = fontSupport;
  isoobjWorkingSet* workingSet = pool != nullptr ? pool->GetWorkingSetObject(false) : nullptr;
  if (workingSet == nullptr) return false;
  workingSet->AddLanguage(kXlateEnglish);

  // The folder's language files, in name order; at most 64 languages.
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator entries(s.basePath.empty() ? "." : s.basePath, error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
    names.push_back(entries->path().filename().string());
  std::sort(names.begin(), names.end());
  const std::string stem(kXlateFilePrefix, std::strlen(kXlateFilePrefix) - 1);
  std::vector<uint16_t> codes;
  for (std::string name : names) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(toLower(c)); });
    if (codes.size() >= kMaxLanguages || name.size() != stem.size() + 3 || name.compare(0, stem.size(), stem) != 0)
      continue;
    const uint16_t code = lowerCode(static_cast<uint16_t>(static_cast<uint8_t>(name[name.size() - 2]) |
                                                          (static_cast<uint8_t>(name[name.size() - 1]) << 8)));
    if (code != 0 && name[stem.size()] == '.') codes.push_back(code);
  }
  bool result = false;
  for (const uint16_t code : codes) {
    result = readHeader(fileName(code));
    if (result) workingSet->AddLanguage(code);
  }
  return result;
}

bool xlateSelectLanguage(uint16_t code) {
  XlateState& s = state();
  const uint16_t lowered = lowerCode(code);
  const bool english = lowered == kXlateEnglish;
  const std::string name = fileName(lowered);
  const bool exists = lowered != 0 && xlateFileExists(name);
  if (!exists && !english) {
    CDEBUG_LOGF(LEV_INFO, "cXlate", "No language file for %s", codeText(code).c_str());
    return false;
  }
  freeTexts();
  if (exists && loadFile(name)) {
    s.languageCode = lowered;
    return true;
  }
  s.header = TXlateHeader();
  s.header.fontSupport = s.fontSupport;
  s.languageCode = kXlateEnglish;
  if (exists) CDEBUG_LOGF(LEV_WARNING, "cXlate", "Language %s falls back to en", codeText(code).c_str());
  return english;
}

uint16_t xlateGetLanguageCode() { return state().languageCode; }

uint16_t xlateGetFileVersion() {
  const XlateState& s = state();
  return s.texts.IsLoaded() ? s.loadedHeader.FileVersion() : kXlateNoFileVersion;
}

const uint8_t* xlateGetTextByIndex(uint32_t slot, uint16_t* objectId) {
  if (slot < 1 || slot > kXlateLastSlot) return nullptr;
  const XlateState& s = state();
  const TXlateSlot& row = xlateSlot(slot);
  if (objectId != nullptr) *objectId = row.objectId;
  if (const uint8_t* text = s.texts.Text(slot)) return text;
  if (row.defaultText != nullptr) return reinterpret_cast<const uint8_t*>(row.defaultText);
  if (s.pool != nullptr && row.objectId != 0xFFFF) {
    if (const auto* variable =
            dynamic_cast<const isoobjStringVariable*>(s.pool->GetObject(row.objectId, isoobjStringVariable::kType)))
      return variable->getValue();
  }
  return nullptr;
}

const uint8_t* xlateGetTextForObject(uint16_t objectId) {
  const auto found = state().objectIndex.find(objectId);
  return found != state().objectIndex.end() ? xlateGetTextByIndex(found->second) : nullptr;
}

bool xlateApplyToPool(ObjectPool* pool) {
  if (pool == nullptr) return true;
  for (uint32_t slot = 0; slot <= kXlateLastSlot; ++slot) {
    const uint16_t id = xlateSlot(slot).objectId;
    if (id == 0xFFFF) continue;
    // Slot 0 has no text of its own: its String Variable, if it had one, would stay empty.
    const uint8_t* text = slot >= 1 ? xlateGetTextByIndex(slot) : nullptr;
    isoobjAddObject(false, pool, new isoobjStringVariable(pool, id, text, 0));
  }
  return true;
}

uint16_t xlateGetFontObject(uint32_t index, uint32_t* fontType) {
  if (fontType != nullptr) *fontType = state().texts.IsLoaded() ? state().loadedHeader.fontType : 0;
  return index < 6 ? kXlateFontObjects[index] : 0xFFFF;
}

const TXlateHeader& xlateGetHeader() { return state().header; }
