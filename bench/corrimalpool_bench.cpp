// Benchmark of the built-in object pool: packed size by object type, the upload's bus time, the compile time of the description, and unpack, scale, page, merge and pack of the pool for three VTs.
// link: corrimalpool poolmodel objpool base linuxbase rtkernel
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "apps/corrimal/pool/compiler/poolCompile.h"
#include "apps/corrimal/pool/compiler/poolPrepare.h"
#include "apps/corrimal/pool/corrimalPool.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

const TObjPoolDescriptor& descriptor() { return kCorrimalPoolDescriptors[0]; }

const char* typeName(uint8_t type) {
  static const std::map<uint8_t, const char*> names = {
      {0, "working_set"},      {1, "data_mask"},         {2, "alarm_mask"},       {3, "container"},
      {4, "soft_key_mask"},    {5, "key"},               {6, "button"},           {7, "input_boolean"},
      {8, "input_string"},     {9, "input_number"},      {10, "input_list"},      {11, "output_string"},
      {12, "output_number"},   {13, "output_line"},      {14, "output_rectangle"}, {15, "output_ellipse"},
      {16, "output_polygon"},  {17, "output_meter"},     {18, "linear_bar_graph"}, {19, "arched_bar_graph"},
      {20, "picture_graphic"}, {21, "number_variable"},  {22, "string_variable"}, {23, "font_attributes"},
      {24, "line_attributes"}, {25, "fill_attributes"},  {26, "input_attributes"}, {27, "object_pointer"},
      {28, "macro"},           {29, "auxiliary"},        {30, "aux_designator"},  {31, "aux_function2"}};
  auto it = names.find(type);
  return it == names.end() ? "other" : it->second;
}

struct Vt {
  const char* name;
  uint16_t mask;
  uint8_t keyWidth, keyHeight, keys;
};

// The pool made for the VT as the working set makes it; the time of one run, false when a step fails.
bool prepare(const Vt& vt, double& ms, size_t& bytes) {
  const Clock::time_point start = Clock::now();
  const TObjPoolDescriptor& d = descriptor();
  ObjectPool pool(0, static_cast<uint16_t>(d.objectCount + 4500), true);
  PoolCompiler::TVtShape shape;
  shape.mask = vt.mask;
  shape.keyWidth = vt.keyWidth;
  shape.keyHeight = vt.keyHeight;
  shape.physicalKeys = vt.keys;
  std::vector<uint8_t> packed;
  const std::vector<uint16_t> preScaled(kCorrimalPreScaled, kCorrimalPreScaled + kCorrimalPreScaledCount);
  const std::vector<uint16_t> neverScaled(kCorrimalNeverScaled, kCorrimalNeverScaled + kCorrimalNeverScaledCount);
  if (!PoolCompiler::preparePool(pool, shape, d.poolData, d.poolSize, d.poolData + d.softKeyAreaStart,
                                 static_cast<uint16_t>(d.objectCount), preScaled, neverScaled, packed))
    return false;
  ms = msSince(start);
  bytes = packed.size();
  return true;
}

}  // namespace

int main() {
  const TObjPoolDescriptor& d = descriptor();
  // Packed size by type, from the offset table.
  std::map<uint8_t, std::pair<uint32_t, uint32_t>> byType;  // type -> objects, bytes
  for (uint32_t i = 0; i < d.objectCount; ++i) {
    const uint32_t end = i + 1 < d.objectCount ? d.recordOffsets[i + 1] : d.poolSize;
    auto& t = byType[d.poolData[d.recordOffsets[i] + 2]];
    ++t.first;
    t.second += end - d.recordOffsets[i];
  }
  std::printf("corrimalpool_size: %u bytes\n", d.poolSize);
  std::printf("corrimalpool_objects: %u objects\n", d.objectCount);
  std::printf("corrimalpool_soft_key_area: %u bytes\n", d.poolSize - d.softKeyAreaStart);
  for (const auto& t : byType)
    std::printf("corrimalpool_size_%s: %u bytes (%u objects)\n", typeName(t.first), t.second.second, t.second.first);
  // 250 kbit/s carries about 12 kB/s of ETP payload (7 of 8 data bytes, the frame overhead, CTS and DPO).
  std::printf("corrimalpool_upload_at_12kBps: %.2f s\n", d.poolSize / 12000.0);

  // The compile of the whole description: read, records, soft-key area, checks and slot table.
  const std::string source = std::string(NOZZLE_SOURCE_DIR) + "/apps/corrimal/pool";
  const std::string data = std::string(NOZZLE_SOURCE_DIR) + "/protocol/ISO11783/objpool/data";
  double compileMs = 1e30;
  PoolCompiler::Contract contract;
  for (int run = 0; run < 5; ++run) {
    const Clock::time_point start = Clock::now();
    PoolCompiler::Description description = PoolCompiler::readDescription(source + "/pool.xml");
    contract = PoolCompiler::readContract(source + "/contract.txt");
    const std::vector<PoolCompiler::Language> languages = {PoolCompiler::readLanguage(data + "/xlate-de.txt"),
                                                           PoolCompiler::readLanguage(data + "/xlate-el.txt")};
    PoolCompiler::Errors errors;
    PoolCompiler::encodeRecords(description, errors);
    PoolCompiler::markSoftKeyArea(description);
    PoolCompiler::checkDescription(description, contract, languages, errors);
    PoolCompiler::checkSlots(description, contract, errors);
    const size_t rows = PoolCompiler::slotTable(description).size();
    compileMs = std::min(compileMs, msSince(start));
    if (!errors.empty() || rows == 0) {
      std::fprintf(stderr, "corrimalpool_bench: the description does not compile: %s\n", errors.front().text().c_str());
      return 1;
    }
  }
  std::printf("corrimalpool_compile: %.1f ms\n", compileMs);

  // The pool made for each VT; the best of many runs.
  const std::vector<Vt> vts = {{"200_6keys", 200, 60, 32, 6}, {"480_10keys", 480, 64, 64, 10}, {"800_12keys", 800, 80, 80, 12}};
  for (const Vt& vt : vts) {
    double best = 1e30;
    size_t bytes = 0;
    for (int run = 0; run < 20; ++run) {
      double ms = 0;
      if (!prepare(vt, ms, bytes)) {
        std::fprintf(stderr, "corrimalpool_bench: the pool does not prepare for %s\n", vt.name);
        return 1;
      }
      best = std::min(best, ms);
    }
    std::printf("corrimalpool_prepare_%s: %.2f ms\n", vt.name, best);
    std::printf("corrimalpool_prepared_size_%s: %zu bytes\n", vt.name, bytes);
  }
  return 0;
}
