// isowsbitmapgen: draws the VT client's built-in bitmaps (icons, chart-frame pieces, panel symbols) at build time and writes them as a source of constant tables.
//
// The drawing is that of the artwork sources beside this file; the written source defines the
// same accessors (isowsBitmaps.h) over records and pixel data in read-only data, so the program
// carries the finished pictures and draws nothing at run time.
#include <cstdio>
#include <string>

#include "protocol/ISO11783/ecu/src/isows/isowsBitmaps.h"

namespace {

struct TTable {
  const char* name;      // prefix of the data arrays and name of the record table
  const char* accessor;  // the accessor the written source defines
  const char* count;     // the count constant of isowsBitmaps.h
  uint32_t entries;
  const TIsoBitmapRecord* (*get)(uint32_t);
};

const TTable kTables[] = {
    {"kIcon", "isowsGetIconBitmap", "kIsowsIconBitmapCount", kIsowsIconBitmapCount, isowsGetIconBitmap},
    {"kFrame", "isowsGetFrameBitmap", "kIsowsFrameBitmapCount", kIsowsFrameBitmapCount, isowsGetFrameBitmap},
    {"kSymbol", "isowsGetSymbolBitmap", "kIsowsSymbolBitmapCount", kIsowsSymbolBitmapCount, isowsGetSymbolBitmap},
};

// A record whose data does not hold what its size says would be written wrong: refuse it.
bool sound(const TIsoBitmapRecord* r) {
  return r != nullptr && r->width > 0 && r->height > 0 && r->format <= 2 && r->size > 0 && r->data != nullptr;
}

bool writeTable(std::FILE* out, const TTable& t) {
  for (uint32_t i = 0; i < t.entries; ++i) {
    const TIsoBitmapRecord* r = t.get(i);
    if (!sound(r)) {
      std::fprintf(stderr, "isowsbitmapgen: %s entry %u has no picture\n", t.accessor, i);
      return false;
    }
    std::fprintf(out, "const uint8_t %s%u[%u] = {", t.name, i, r->size);
    for (uint32_t b = 0; b < r->size; ++b) std::fprintf(out, "%s%u,", b % 24 == 0 ? "\n    " : "", r->data[b]);
    std::fprintf(out, "\n};\n");
  }
  std::fprintf(out, "const TIsoBitmapRecord %sRecords[%s] = {\n", t.name, t.count);
  for (uint32_t i = 0; i < t.entries; ++i) {
    const TIsoBitmapRecord* r = t.get(i);
    std::fprintf(out, "    {%u, %u, %u, %s, %u, %s%u},\n", r->width, r->height, r->format,
                 r->runLength ? "true" : "false", r->size, t.name, i);
  }
  std::fprintf(out, "};\n\n");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: isowsbitmapgen OUTPUT.cpp\nDraws the built-in bitmaps and writes their tables.\n");
    return 2;
  }
  const std::string target = argv[1];
  const std::string partial = target + ".part";
  std::FILE* out = std::fopen(partial.c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "isowsbitmapgen: cannot write %s\n", partial.c_str());
    return 1;
  }
  std::fprintf(out,
               "// The built-in bitmaps in read-only data, written by isowsbitmapgen at build time (do not edit).\n"
               "#include \"protocol/ISO11783/ecu/src/isows/isowsBitmaps.h\"\n\n"
               "namespace {\n\n");
  bool ok = true;
  for (const TTable& t : kTables) ok = ok && writeTable(out, t);
  std::fprintf(out, "}  // namespace\n\n");
  for (const TTable& t : kTables)
    std::fprintf(out, "const TIsoBitmapRecord* %s(uint32_t index) { return index < %s ? &%sRecords[index] : nullptr; }\n",
                 t.accessor, t.count, t.name);
  ok = std::fclose(out) == 0 && ok;
  if (!ok || std::rename(partial.c_str(), target.c_str()) != 0) {
    std::remove(partial.c_str());
    std::fprintf(stderr, "isowsbitmapgen: %s not written\n", target.c_str());
    return 1;
  }
  return 0;
}
