// The files the compiler writes: the pool source, the header of ids, the slot table and the language files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/corrimal/pool/compiler/poolCompile.h"

namespace PoolCompiler {

struct PackedPool {
  std::vector<uint8_t> data;           // byte 17, then the records
  std::vector<uint32_t> offsets;       // record offsets in pool order
  std::vector<uint32_t> offsetsById;   // the same, ordered by object id
  uint32_t softKeyAreaStart = 0;
};

// Writes the file only when its content changed, so that dependents do not rebuild for nothing.
void writeIfChanged(const std::string& path, const std::string& content);

// The pool, its descriptor and the lists of pre-scaled and never-scaled ids as C++.
std::string poolSource(const Description& d, const PackedPool& pool, const Contract& contract);
std::string idsHeader(const Description& d);
std::string slotTableSource(const std::vector<SlotRow>& rows);
// The language file of English (the built-in texts) or of a translation.
std::string languageFile(const std::vector<SlotRow>& rows, const Language* language, std::string& error);

}  // namespace PoolCompiler
