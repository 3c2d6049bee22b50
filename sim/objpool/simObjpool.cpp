// sim-objpool: a window into a binary object pool: what it holds, what is wrong with it, and whether it packs back as it was.
//
//   sim-objpool [--soft-keys OFFSET] [--vt-version N] [--out FILE] POOLFILE
//
// The file is the byte stream of an Object Pool Transfer (function code 17, then the records).
// Exit status: 0 the pool unpacks, its references hold and it packs back byte for byte;
// 1 it unpacks but has reference errors or packs back differently; 2 it cannot be read or unpacked.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"
#include "protocol/ISO11783/objpool/src/records/objectTypes.h"

namespace {

constexpr size_t kLargestPool = 64u * 1024u * 1024u;

struct Options {
  std::string poolFile;
  std::string outFile;
  long softKeyOffset = -1;
  long vtVersion = 4;
};

void usage() {
  std::fprintf(stderr, "usage: sim-objpool [--soft-keys OFFSET] [--vt-version N] [--out FILE] POOLFILE\n");
}

bool number(const char* text, long low, long high, long& value) {
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--soft-keys" && hasValue) {
      if (!number(argv[++i], 0, static_cast<long>(kLargestPool), options.softKeyOffset)) return false;
    } else if (arg == "--vt-version" && hasValue) {
      if (!number(argv[++i], 0, 255, options.vtVersion)) return false;
    } else if (arg == "--out" && hasValue) {
      options.outFile = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && options.poolFile.empty()) {
      options.poolFile = arg;
    } else {
      return false;
    }
  }
  return !options.poolFile.empty();
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "sim-objpool: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > kLargestPool) {
    std::fprintf(stderr, "sim-objpool: %s is larger than %zu bytes\n", path.c_str(), kLargestPool);
    return false;
  }
  in.seekg(0, std::ios::beg);
  bytes.resize(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    std::fprintf(stderr, "sim-objpool: cannot read %s\n", path.c_str());
    return false;
  }
  return true;
}

// A VT that shows what the pool asks for, so that no object is changed to fit a smaller one.
TIsoVtInfo generousVt(uint8_t version) {
  TIsoVtInfo vt;
  vt.vtVersion = version;
  vt.softKeyWidth = 60;
  vt.softKeyHeight = 32;
  vt.virtualSoftKeys = 64;
  vt.physicalSoftKeys = 6;
  vt.fontSizes = 0x7F7F;
  vt.fontTypeAttributes = 0xFF;
  vt.graphicType = 2;
  vt.dataMaskWidth = 200;
  vt.dataMaskHeight = 200;
  return vt;
}

// The records of a stream by id (a later record of an id replaces an earlier one, as in a pool).
std::map<uint16_t, std::vector<uint8_t>> recordsById(const std::vector<uint8_t>& stream) {
  std::map<uint16_t, std::vector<uint8_t>> records;
  const uint8_t* position = stream.data() + (stream.empty() ? 0 : 1);
  const uint8_t* end = stream.data() + stream.size();
  while (position != nullptr && position < end) {
    const uint8_t* next = isoobjGetPackedLength(position, static_cast<size_t>(end - position));
    if (next == nullptr) break;
    records[static_cast<uint16_t>(position[0] | (position[1] << 8))].assign(position, next);
    position = next;
  }
  return records;
}

void printError(const char* what, const ObjectPool::TErrorInfo& e) {
  std::printf("%s: error %d, object %u (type %d), parent %u, previous object %u\n", what, e.Error, e.ObjId,
              e.ObjType, e.Parent, e.PrevObjId);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    usage();
    return 2;
  }
  std::vector<uint8_t> stream;
  if (!readFile(options.poolFile, stream)) return 2;
  std::printf("pool %s: %zu bytes\n", options.poolFile.c_str(), stream.size());
  if (stream.empty()) {
    std::printf("unpack: the file is empty\n");
    return 2;
  }
  if (stream[0] != kIsoObjectPoolTransfer)
    std::printf("note: the first byte is %u, not the Object Pool Transfer code %u\n", stream[0], kIsoObjectPoolTransfer);
  if (options.softKeyOffset >= 0 && static_cast<size_t>(options.softKeyOffset) > stream.size()) {
    std::fprintf(stderr, "sim-objpool: soft-key offset %ld lies beyond the pool's %zu bytes\n", options.softKeyOffset,
                 stream.size());
    return 2;
  }

  ObjectPool::TErrorInfo walk;
  const uint16_t records = isoobjCountObjects(&walk, stream.data(), stream.size());
  ObjectPool pool(0, static_cast<uint16_t>(records > 0 ? records : 100), true);
  pool.SetVtInfo(generousVt(static_cast<uint8_t>(options.vtVersion)));
  const uint8_t* softKeys = options.softKeyOffset >= 0 ? stream.data() + options.softKeyOffset : nullptr;
  const uint16_t unpacked = isoobjUnpackObjects(&pool, stream.data(), stream.size(), softKeys);
  pool.MergeNewObjects();

  std::map<uint32_t, size_t> perType;
  size_t softKeyArea = 0;
  for (const isobaseObj* object : pool.Objects()) {
    ++perType[object->getObjectType()];
    softKeyArea += object->IsSoftKeyArea() ? 1 : 0;
  }
  std::printf("objects: %zu (%zu in the soft-key area)\n", pool.GetObjectTotal(), softKeyArea);
  for (const auto& entry : perType)
    std::printf("  type %2u %-50s %zu\n", entry.first, isoobjTypeName(entry.first), entry.second);

  if (unpacked == 0) {
    std::printf("unpack: failed after %zu objects\n", pool.GetObjectTotal());
    if (records == 0) printError("records", walk);
    return 2;
  }
  std::printf("unpack: %u records\n", unpacked);

  size_t referenceErrors = 0;
  for (isobaseObj* object : pool.Objects()) {
    const uint32_t recorded = pool.GetLastError(0).Count;
    if (object->CheckReferences(0)) continue;
    ++referenceErrors;
    if (pool.GetLastError(0).Count != recorded) printError("reference", pool.GetLastError(0));
    else std::printf("reference: object %u (type %u) points into a loop\n", object->getObjectId(), object->getObjectType());
  }
  std::printf("references: %zu errors\n", referenceErrors);

  std::vector<uint8_t> packed;
  if (!isoobjPackPool(&pool, packed, true)) {
    std::printf("pack: failed\n");
    return 1;
  }
  std::printf("pack: %zu bytes (pool size %u)\n", packed.size(), isoobjGetPoolSize(&pool, true));
  if (!options.outFile.empty()) {
    std::ofstream out(options.outFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    if (!out) {
      std::fprintf(stderr, "sim-objpool: cannot write %s\n", options.outFile.c_str());
      return 2;
    }
  }

  bool same = packed.size() == stream.size() && std::equal(packed.begin() + 1, packed.end(), stream.begin() + 1);
  if (same) {
    std::printf("compare: identical\n");
  } else {
    const auto before = recordsById(stream);
    const auto after = recordsById(packed);
    size_t differing = 0;
    for (const auto& entry : before) {
      const auto found = after.find(entry.first);
      if (found != after.end() && found->second == entry.second) continue;
      if (++differing <= 10) std::printf("compare: object %u differs\n", entry.first);
    }
    if (differing == 0 && before.size() == after.size()) std::printf("compare: the same records in another order\n");
    else std::printf("compare: %zu records differ\n", differing);
  }
  return same && referenceErrors == 0 ? 0 : 1;
}
