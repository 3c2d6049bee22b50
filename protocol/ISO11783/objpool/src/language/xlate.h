// The language file module: finding the language files, registering their languages with the Working Set, loading the texts of one language and handing them out by slot.
//
// One process-wide instance, used from the application's event thread only. English texts are
// built in (the String Variables of the application's pool and the slot table's texts); every
// other language comes from "corrimalxlate.<ll>" in the languages folder.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/ISO11783/objpool/src/language/isoLanguageInfo.h"
#include "protocol/ISO11783/objpool/src/language/xlateReader.h"
#include "protocol/ISO11783/objpool/src/strings/isoFontTypes.h"

class ObjectPool;

constexpr uint16_t kXlateEnglish = 'e' | ('n' << 8);  // first letter in the low byte
constexpr uint16_t kXlateNoFileVersion = 11800;       // the file version while no file is loaded
constexpr const char* kXlateFilePrefix = "corrimalxlate.";

// The folder in which the files are looked up.
void xlateSetBasePath(const std::string& folder);
const std::string& xlateGetBasePath();

// Keeps the pool (until it is destroyed) and the VT's font support, then adds "en" and the
// language of every valid file of the folder to the pool's newest Working Set object. False
// without a pool or Working Set object, or without any file; else whether the last file listed
// was valid. A null pool just lets go of the kept one.
bool xlateLoad(ObjectPool* pool, const TIsoFontSupport& fontSupport);

// Loads the texts of the language (two ASCII letters, either case). False, with nothing
// changed, for a language without a file (other than "en"); a file that cannot be used falls
// back to "en" (true only when "en" was asked for).
bool xlateSelectLanguage(uint16_t code);
uint16_t xlateGetLanguageCode();
// 10000 + (minor mod 100) x 100 + (translation mod 100) of the loaded file; 11800 without one.
uint16_t xlateGetFileVersion();

// The text of slot 1 to 420: the loaded file's, else the built-in one, else the value of the
// slot's String Variable in the kept pool; null when there is none or the slot is out of range.
// The id out receives the slot's String Variable id (for a slot in range). A text stays valid
// until the texts are loaded again.
const uint8_t* xlateGetTextByIndex(uint32_t slot, uint16_t* objectId = nullptr);
inline const uint8_t* xlateGetText(uint32_t slot) { return xlateGetTextByIndex(slot); }
// The text of the slot that names the String Variable; null when no slot names it.
const uint8_t* xlateGetTextForObject(uint16_t objectId);

// A String Variable with the text of its slot, for every slot that names one; always true.
bool xlateApplyToPool(ObjectPool* pool);

// The index-th (0 to 5) font object whose type follows the language, 65535 for other indexes;
// fontType receives the loaded file's font type (0 without one).
uint16_t xlateGetFontObject(uint32_t index, uint32_t* fontType = nullptr);

// The header of the file last read (a registration reads every file's header).
const TXlateHeader& xlateGetHeader();

// File access relative to the folder. A name must be a plain file name (no folder part); when
// no file has exactly that name, one whose name differs only in letter case is taken.
bool xlateFileExists(const std::string& name);
int xlateFileOpen(const std::string& name);  // negative on failure
bool xlateFileSeek(int handle, uint32_t offset);
bool xlateFileRead(int handle, void* buffer, uint32_t count);
bool xlateFileSize(int handle, uint32_t& size);
void xlateFileClose(int handle);
