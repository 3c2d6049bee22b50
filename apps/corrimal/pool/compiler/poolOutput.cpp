// Writes the compiled pool as C++ source, the header of symbolic ids, the slot table and the language files.
#include "apps/corrimal/pool/compiler/poolOutput.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "apps/corrimal/pool/compiler/poolTypes.h"

namespace PoolCompiler {
namespace {

std::string cString(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

std::string identifier(const Object& o) {
  if (!o.name.empty()) return o.name;
  std::string type = typeName(o.type);
  std::string out;
  for (char ch : type)
    if (ch != ' ') out += ch;
  return out + std::to_string(o.id);
}

std::string crlf(std::string text) {
  for (size_t at; (at = text.find("\\r\\n")) != std::string::npos;) text.replace(at, 4, "\n");
  for (size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, "\n");
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  return out;
}

}  // namespace

void writeIfChanged(const std::string& path, const std::string& content) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream old;
      old << in.rdbuf();
      if (old.str() == content) return;
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw DescriptionError{SourcePos{path, 0}, "cannot write"};
}

std::string poolSource(const Description& d, const PackedPool& pool, const Contract& contract) {
  std::ostringstream s;
  s << "// The terminal's built-in object pool, compiled from apps/corrimal/pool: generated, do not edit.\n"
    << "#include \"apps/corrimal/pool/corrimalPool.h\"\n\nnamespace {\n\n"
    << "const uint8_t kPoolData[" << pool.data.size() << "] = {";
  for (size_t i = 0; i < pool.data.size(); ++i) s << (i % 24 ? " " : "\n    ") << static_cast<int>(pool.data[i]) << ",";
  s << "\n};\n\nconst uint32_t kRecordOffsets[" << pool.offsets.size() << "] = {";
  for (size_t i = 0; i < pool.offsets.size(); ++i) s << (i % 12 ? " " : "\n    ") << pool.offsets[i] << ",";
  s << "\n};\n\nconst uint32_t kRecordOffsetsById[" << pool.offsetsById.size() << "] = {";
  for (size_t i = 0; i < pool.offsetsById.size(); ++i) s << (i % 12 ? " " : "\n    ") << pool.offsetsById[i] << ",";
  s << "\n};\n\n}  // namespace\n\n"
    << "const TObjPoolDescriptor kCorrimalPoolDescriptors[kCorrimalPoolDescriptorCount] = {\n"
    << "    {2, 0, 60, 32, 200, 0, " << pool.data.size() << "u, kPoolData, kRecordOffsets, kRecordOffsetsById, "
    << pool.offsets.size() << "u, " << pool.softKeyAreaStart << "u},\n};\n";
  auto list = [&s](const char* name, const std::vector<uint16_t>& ids) {
    s << "\nconst uint16_t " << name << "[" << ids.size() << "] = {";
    for (size_t i = 0; i < ids.size(); ++i) s << (i % 16 ? " " : "\n    ") << ids[i] << ",";
    s << "\n};\nconst size_t " << name << "Count = " << ids.size() << ";\n";
  };
  list("kCorrimalPreScaled", contract.preScaled);
  list("kCorrimalNeverScaled", contract.neverScaled);
  (void)d;
  return s.str();
}

std::string idsHeader(const Description& d) {
  std::ostringstream s;
  s << "// Symbolic ids of the built-in object pool, from apps/corrimal/pool: generated, do not edit.\n"
    << "#pragma once\n\n#include <cstdint>\n\nnamespace CorrimalPoolId {\n\n";
  std::map<uint16_t, const Object*> sorted;
  for (const auto& o : d.objects) sorted[o->id] = o.get();
  std::set<std::string> seen;
  for (const auto& [id, o] : sorted) {
    std::string name = identifier(*o);
    if (!seen.insert(name).second) name += "_" + std::to_string(id);
    s << "constexpr uint16_t " << name << " = " << id << ";  // " << typeName(o->type) << ", " << o->group << "\n";
  }
  s << "\n}  // namespace CorrimalPoolId\n";
  return s.str();
}

std::string slotTableSource(const std::vector<SlotRow>& rows) {
  std::ostringstream s;
  s << "// The language slot table, from the pool description in apps/corrimal/pool: generated, do not edit.\n"
    << "// {String Variable or 65535, reserved, built-in English text of a row without object or null}\n";
  for (size_t slot = 0; slot < rows.size(); ++slot) {
    const SlotRow& r = rows[slot];
    std::string latin;
    const bool ownText = r.objectId == 0xFFFF && r.hasText;
    if (ownText && !toCodePage(crlf(r.text), 0, latin))
      throw DescriptionError{SourcePos{"slot table", static_cast<int>(slot)}, "text outside ISO 8859-1"};
    s << "{" << r.objectId << ", 0, " << (ownText ? cString(latin) : std::string("nullptr")) << "},  // " << slot << "\n";
  }
  return s.str();
}

std::string languageFile(const std::vector<SlotRow>& rows, const Language* language, std::string& error) {
  const int fontType = language ? language->fontType : 0;
  size_t last = 0;
  for (size_t slot = 1; slot < rows.size(); ++slot)
    if (rows[slot].hasText || (language && language->texts.count(static_cast<int>(slot)))) last = slot;
  std::string block;
  for (size_t slot = 1; slot <= last; ++slot) {
    std::string text = rows[slot].text;
    if (language) {
      auto it = language->texts.find(static_cast<int>(slot));
      if (it != language->texts.end()) text = it->second;  // an untranslated slot keeps its English text
    }
    std::string encoded;
    if (!toCodePage(crlf(text), fontType, encoded)) {
      error = "slot " + std::to_string(slot) + ": \"" + text + "\" has characters outside the code page of font type " +
              std::to_string(fontType);
      return {};
    }
    if (encoded.find('<') != std::string::npos) {
      error = "slot " + std::to_string(slot) + ": a text of a language file cannot hold '<'";
      return {};
    }
    block += encoded;
    block += '\0';
  }
  std::ostringstream s;
  s << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<FILE>\n"
    << "<HEADER><CONTENTS>Velmora ISOBUS Language File</CONTENTS></HEADER>\n"
    << "<LANGUAGE><FONT_TYPE>" << fontType << "</FONT_TYPE><COUNT>" << last << "</COUNT><UNICODE_COUNT>0</UNICODE_COUNT>\n"
    << "<REVISION><MAJOR>1</MAJOR><MINOR>" << (language ? language->minor : "1") << "</MINOR><XLATE>"
    << (language ? language->xlate : "1") << "</XLATE><TIME>" << (language ? language->time : "2024-05-14 10:30:00")
    << "</TIME></REVISION>\n"
    << "<APPLICATION><IMPLEMENT_NAME>Velmora Pulsara PX7720</IMPLEMENT_NAME>"
    << "<SYSTEM_DESCRIPTION>Velmora ISOBUS system</SYSTEM_DESCRIPTION></APPLICATION></LANGUAGE>\n<TEXT>";
  return s.str() + block + "</TEXT>\n</FILE>\n";
}

}  // namespace PoolCompiler
