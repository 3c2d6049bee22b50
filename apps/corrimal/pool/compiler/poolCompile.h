// The compiler's steps: the records of the objects, the soft-key area, the build-time checks and the texts.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/corrimal/pool/compiler/poolModel.h"

namespace PoolCompiler {

// What the program's code expects of the pool: ids with their types, the scaling lists, the
// language slot rows and the few layout rules the code relies on.
struct Contract {
  std::map<uint16_t, uint8_t> required;           // id -> type
  std::map<uint16_t, SourcePos> requiredWhere;
  std::vector<uint16_t> preScaled;
  std::vector<uint16_t> neverScaled;
  std::map<int, uint16_t> slotRows;               // slot -> String Variable the code names
  std::set<int> rowsWithoutObject;                // slots that name no object
  std::set<uint16_t> notSlots;                    // variables written at run time
  std::set<uint16_t> mustBeSlots;
  int slotObjectCount = 0;                        // rows that name an object
  std::vector<uint16_t> languageFonts;            // the fonts whose type follows the language
  std::set<uint16_t> preScaledFonts;              // fonts only pre-scaled objects may use
  std::set<uint16_t> bareKeys;                    // keys drawn by the program: no picture children
  std::set<uint16_t> pictureFirst;                // keys whose first child must be a picture
  std::set<uint16_t> homeFirstExempt;             // soft-key masks that need not start with the home pointer
  uint16_t homePointer = 0xFFFF;
  std::set<uint16_t> uncompressed;                // pictures that must stay format 0 without run-length code
  SourcePos where;
  std::map<uint16_t, SourcePos> listedWhere;      // the line of each pre-scaled and never-scaled id
  std::map<int, SourcePos> slotWhere;             // the line of each slot row and row without object
  std::map<std::string, SourcePos> verbWhere;     // the first line of each verb
  // The line that gave the entry, else the first line of the verb, else the file.
  SourcePos lineOf(const std::string& verb) const {
    auto it = verbWhere.find(verb);
    return it == verbWhere.end() ? where : it->second;
  }
};
Contract readContract(const std::string& path);

// The texts of one shipped language other than the built-in English, by slot.
struct Language {
  std::string code;      // two letters
  int fontType = 0;
  std::string minor = "0", xlate = "0", time = "2024-01-01 00:00:00";
  std::map<int, std::string> texts;  // UTF-8
  std::map<int, SourcePos> where;
  SourcePos file;
};
Language readLanguage(const std::string& path);

// Every failure found, each with its file and line.
using Errors = std::vector<DescriptionError>;

// Writes each object's record (ISO 11783-6 version 4 layout); errors for attributes that do
// not fit their fields.
void encodeRecords(Description& d, Errors& errors);
// Marks the soft-key area: the working set, soft-key masks, keys and what only they show.
void markSoftKeyArea(Description& d);
// Every build-time check of the description against the layouts, the id space, the contract and the texts.
void checkDescription(const Description& d, const Contract& c, const std::vector<Language>& languages, Errors& errors);

// The slot of every String Variable that has one and the texts of the slots without objects.
struct SlotRow {
  uint16_t objectId = 0xFFFF;
  std::string text;  // UTF-8 English text (from the String Variable or the slot text)
  bool hasText = false;
};
std::vector<SlotRow> slotTable(const Description& d);
// The slot rows checked against the contract (ids, counts, rows the code names).
void checkSlots(const Description& d, const Contract& c, Errors& errors);

// UTF-8 to the 8-bit code page of a font type; false when a character has no place there.
bool toCodePage(const std::string& utf8, int fontType, std::string& out);
// Code points of a UTF-8 text.
size_t textLength(const std::string& utf8);

}  // namespace PoolCompiler
