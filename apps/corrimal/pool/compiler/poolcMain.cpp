// poolc: compiles the pool description into the packed pool, its descriptor, offset tables, header of ids and language files.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <map>

#include "apps/corrimal/pool/compiler/poolCompile.h"
#include "apps/corrimal/pool/compiler/poolOutput.h"
#include "apps/corrimal/pool/compiler/poolTypes.h"
#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"
#include "protocol/ISO11783/objpool/src/records/objectTypes.h"

using namespace PoolCompiler;

namespace {

int usage() {
  std::cerr << "usage: poolc --master pool.xml --contract contract.txt [--language xlate-ll.txt]...\n"
               "             --pool-source out.cpp --ids-header out.h --language-dir dir\n"
               "             [--pool-file out.pool] [--screens out.txt]\n";
  return 2;
}

// Each record goes through the pool library's own class: what it unpacks is what it packs into
// the stream, so the stream holds exactly what the terminal's unpacker will make of it.
PackedPool packWithLibrary(Description& d, Errors& errors) {
  PackedPool out;
  out.data.push_back(kIsoObjectPoolTransfer);
  ObjectPool pool(0, static_cast<uint16_t>(std::min<size_t>(d.objects.size() + 16, 65535)), true);
  bool softKeyAreaStarted = false;
  std::map<uint16_t, uint32_t> byId;
  for (auto& o : d.objects) {
    if (o->record.empty()) continue;
    const TIsoObjectType* entry = isoobjTypeEntry(o->type);
    if (!entry) {
      errors.push_back({o->where, std::string("the pool library has no class for ") + typeName(o->type)});
      continue;
    }
    isobaseObj* object = entry->create(&pool, o->id);
    const uint8_t* end = object->Unpack(o->record.data(), o->record.size());
    if (end != o->record.data() + o->record.size()) {
      errors.push_back({o->where, "the record of " + std::string(typeName(o->type)) + " " + std::to_string(o->id) +
                                      " does not fit the type's layout: the pool library rejects it"});
      continue;
    }
    std::vector<uint8_t> packed(object->GetPackedSize());
    if (object->Pack(packed.data()) != packed.data() + packed.size() || packed != o->record) {
      errors.push_back({o->where, "the pool library packs " + std::string(typeName(o->type)) + " " +
                                      std::to_string(o->id) + " into other bytes than the description gives"});
      continue;
    }
    if (o->softKeyArea && !softKeyAreaStarted) {
      softKeyAreaStarted = true;
      out.softKeyAreaStart = static_cast<uint32_t>(out.data.size());
    }
    o->offset = static_cast<uint32_t>(out.data.size());
    out.offsets.push_back(o->offset);
    byId[o->id] = o->offset;
    out.data.insert(out.data.end(), packed.begin(), packed.end());
  }
  if (!softKeyAreaStarted) out.softKeyAreaStart = static_cast<uint32_t>(out.data.size());
  for (const auto& [id, offset] : byId) out.offsetsById.push_back(offset);
  // The whole stream through the unpacker, as the terminal will read it.
  if (errors.empty()) {
    ObjectPool check(0, static_cast<uint16_t>(std::min<size_t>(d.objects.size() + 16, 65535)), true);
    const uint16_t count = isoobjUnpackObjects(&check, out.data.data(), out.data.size(), out.data.data() + out.softKeyAreaStart);
    if (count != out.offsets.size())
      errors.push_back({SourcePos{"pool", 0}, "the unpacker takes " + std::to_string(count) + " of " +
                                                  std::to_string(out.offsets.size()) + " records"});
  }
  return out;
}

// The masks for a gallery, one a line: id, type, group, name (or -) and the soft-key mask (or -);
// for a soft-key mask the mask it is shown with, when the description names one.
std::string screenList(const Description& d) {
  std::string out;
  for (const auto& o : d.objects) {
    if (o->type != 1 && o->type != 2 && o->type != 4) continue;
    std::string keys = o->shownWith == 0xFFFF ? "-" : std::to_string(o->shownWith);
    if (o->type != 4)
      if (const Attribute* a = o->attr("soft_key_mask"))
        if (a->value != "65535") keys = a->value;
    out += std::to_string(o->id) + " " + std::to_string(o->type) + " " + o->group + " " +
           (o->name.empty() ? "-" : o->name) + " " + keys + "\n";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string master, contractPath, poolCpp, idsH, languageDir, poolFile, screens;
  std::vector<std::string> languagePaths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (arg == "--master") master = value;
    else if (arg == "--contract") contractPath = value;
    else if (arg == "--language") languagePaths.push_back(value);
    else if (arg == "--pool-source") poolCpp = value;
    else if (arg == "--ids-header") idsH = value;
    else if (arg == "--language-dir") languageDir = value;
    else if (arg == "--pool-file") poolFile = value;
    else if (arg == "--screens") screens = value;
    else return usage();
  }
  if (master.empty() || contractPath.empty() || poolCpp.empty() || idsH.empty() || languageDir.empty()) return usage();
  Errors errors;
  try {
    Description d = readDescription(master);
    const Contract contract = readContract(contractPath);
    std::vector<Language> languages;
    for (const std::string& path : languagePaths) languages.push_back(readLanguage(path));
    encodeRecords(d, errors);
    markSoftKeyArea(d);
    checkDescription(d, contract, languages, errors);
    PackedPool pool;
    if (errors.empty()) pool = packWithLibrary(d, errors);
    const std::vector<SlotRow> rows = slotTable(d);
    std::map<std::string, std::string> files;
    if (errors.empty()) {
      std::string error;
      files["corrimalxlate.en"] = languageFile(rows, nullptr, error);
      for (const Language& l : languages) {
        if (!error.empty()) break;
        files["corrimalxlate." + l.code] = languageFile(rows, &l, error);
        if (!error.empty()) errors.push_back({l.file, error});
      }
      if (!error.empty() && errors.empty()) errors.push_back({SourcePos{"English texts", 0}, error});
    }
    if (!errors.empty()) {
      for (const DescriptionError& e : errors) std::cerr << e.where.text() << ": error: " << e.message << "\n";
      std::cerr << "poolc: " << errors.size() << " error(s) in the pool description\n";
      return 1;
    }
    writeIfChanged(poolCpp, poolSource(d, pool, contract));
    writeIfChanged(idsH, idsHeader(d));
    for (const auto& [name, content] : files) writeIfChanged(languageDir + "/" + name, content);
    if (!poolFile.empty()) writeIfChanged(poolFile, std::string(pool.data.begin(), pool.data.end()));
    if (!screens.empty()) writeIfChanged(screens, screenList(d));
    size_t slotObjects = 0;
    for (const SlotRow& r : rows) slotObjects += r.objectId != 0xFFFF;
    std::cout << "poolc: " << pool.offsets.size() << " objects, " << pool.data.size() << " bytes, soft-key area from "
              << pool.softKeyAreaStart << ", " << slotObjects << " slot String Variables, " << files.size()
              << " language files\n";
  } catch (const DescriptionError& e) {
    std::cerr << e.where.text() << ": error: " << e.message << "\n";
    return 1;
  }
  return 0;
}
