// File, folder, directory-search and archive helpers on POSIX calls, with the path and storage-folder helpers.
//
// Every path passes through expandHomePath ("~" is the real user's home folder, "\" becomes "/").
// Interrupted system calls are repeated; failures come back as false, -1 or an empty text and the
// ones that matter in the field are logged under the debug-log category "cfilefunc". Closing,
// renaming, deleting and creating folders sync the folder that holds the entry.
//
// Two layers share the operation names: std::string paths with int descriptors, and C strings
// (null counts as empty) with signed 16-bit handles, as the serial service link and the file
// store use them. The process's working folder is never changed: a working-folder argument is
// applied by building absolute paths, and changeDirectory keeps a logical working folder that
// the C-string layer resolves relative paths against.
#pragma once

#include "platform/linux/base/src/files/fileInfo.h"
#include "platform/linux/base/src/files/pathHelpers.h"
#include "platform/linux/base/src/files/storageDirs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace filefunc {

// Open modes of fileOpen.
enum : int {
  kOpenRead = 0,          // read only
  kOpenReadWrite = 1,     // read and write, create
  kOpenWrite = 2,         // write only, create, no truncation
  kOpenReadAppend = 3,    // read and write, create, append
  kOpenAppend = 4,        // write only, create, append
  kOpenWriteTruncate = 5  // write only, create, truncate
};

// Archive flags of filePackTar and fileUnpackTar.
enum : uint32_t {
  kTarVerbose = 0x1,
  kTarGzip = 0x2,
  kTarValidated = 0x4  // wrapped with a digest that unpacking checks first
};

// The line terminator of every written line.
extern const std::string lineTerminator;

// ---- Path text ----
std::string expandHomePath(const std::string& path);
std::string pathDirname(const std::string& path, bool withSlash);
std::string pathBasename(const std::string& path);
std::string pathStem(const std::string& path);
std::string pathExtension(const std::string& path, bool withDot);
std::string pathDirnameExpanded(const std::string& path, bool withSlash);
std::string pathBasenameExpanded(const std::string& path);
std::string pathStemExpanded(const std::string& path);
std::string pathExtensionExpanded(const std::string& path, bool withDot);
std::string stringFromCString(const char* text);
std::string fileRealPath(const std::string& path);
// The path of an open descriptor; empty on failure.
std::string getPath(int handle);

// ---- Opening, closing, syncing (string layer) ----
// New files get mode 0644 and missing folders 0755, as reduced by the file-creation mask.
int fileOpen(const std::string& path, int mode);
int16_t fileOpenRead(const std::string& path);
int16_t fileOpenReadWrite(const std::string& path);
int16_t fileOpenWrite(const std::string& path);
int fileOpenAppend(const std::string& path);
bool fileClose(int handle);
bool fileFlush(int handle);
bool fileChangeSize(int handle, uint32_t size);
void syncDirectory(const std::string& folder);
void syncParentDirectory(const std::string& path);

// ---- Reading and writing an open file (string layer) ----
int32_t fileReadMax(int handle, void* buffer, int32_t count);
bool fileRead(int handle, void* buffer, int32_t count);
bool fileReadBuffer(int handle, std::vector<char>& buffer);
bool fileReadBuffer(int handle, std::vector<unsigned char>& buffer);
bool fileWrite(int handle, const void* data, int32_t count);
bool fileWriteString(int handle, const std::string& text);
bool fileWriteLine(int handle, const std::string& text);
bool fileWriteLine(int handle, const char* text);
bool fileWriteByte(int handle, uint8_t byte);
bool fileGetChar(int handle, uint8_t& byte);
bool fileEof(int handle);
bool fileStepBack(int handle);
bool fileSeek(int handle, int32_t offset);
bool fileSeekRelative(int handle, int32_t offset);
int64_t fileTell(int handle);
// One text line without its CR, LF, CR LF or LF CR end; maximum < 0 means no limit.
bool fileReadLine(int handle, std::string& line, int32_t maximum = -1);

// Names used by the later base services for the same operations.
inline bool filePutChar(int handle, uint8_t byte) { return fileWriteByte(handle, byte); }
inline bool fileReadChar(int handle) { return fileEof(handle); }
inline bool fileUngetChar(int handle) { return fileStepBack(handle); }

// ---- Whole files ----
bool fileReadAll(const std::string& path, std::string& text, bool exact);
bool fileReadAllVector(const std::string& path, std::vector<unsigned char>& bytes, bool exact);
bool fileReadLines(const std::string& path, std::vector<std::string>& lines);
bool fileWriteAll(const std::string& path, const std::string& text, bool asLine, int mode);
bool fileWriteLines(const std::string& path, const std::vector<std::string>& lines, int mode);
bool fileWriteBytes(const std::string& path, const std::vector<unsigned char>& bytes, int mode);
// Copies the bytes; with overwrite an existing destination is replaced whole. A copy that fails
// at any point leaves the destination as it was (no part of the source under its name).
bool fileCopy(const std::string& destination, const std::string& source, bool overwrite);
bool fileCopyNoOverwrite(const std::string& destination, const std::string& source);
// Creates a new empty private file (mode 0600) in /tmp and returns its name; empty on failure.
std::string fileMakeTempName();
bool fileRename(const std::string& oldPath, const std::string& newPath);
bool fileDelete(const std::string& path);

// ---- Attributes, sizes and space ----
bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);
bool fileGetSize(int handle, uint64_t& size);
uint64_t fileSizeOfHandle(int handle);
uint64_t fileSizeOfPath(const std::string& path);
TFileInfo fileGetInfo(const std::string& path);
std::string fileAttributesToString(const TFileInfo& info);
bool fileSetReadOnly(const std::string& path);
bool fileSetWritable(const std::string& path);
bool diskSpaceOfPath(const std::string& path, uint64_t* freeBytes, uint64_t* totalBytes);
bool diskSpaceOfDrive(char drive, uint64_t* freeBytes, uint64_t* totalBytes);
int64_t fileFreeSpace(char drive);
int64_t fileTotalSpace(char drive);
int64_t fileFreeSpaceOfPath(const std::string& path);
int64_t fileTotalSpaceOfPath(const std::string& path);
bool fileDiskSpace(char drive, uint64_t* freeBytes, uint64_t* totalBytes);
inline int64_t fileDiskFree(char drive) { return fileFreeSpace(drive); }
inline int64_t fileDiskTotal(char drive) { return fileTotalSpace(drive); }

// ---- Folders, working folder, drive ----
// Creates every missing folder of the path, one component at a time; an empty path is true.
bool directoryCreate(const std::string& path);
// Sets the logical working folder (an existing folder); the process's own is not changed.
bool changeDirectory(const std::string& path);
inline bool fileChangeFolder(const std::string& path) { return changeDirectory(path); }
// The logical working folder, or the process's when none was set.
bool getCurrentDirectory(char drive, std::string& folder);
std::string getCurrentDirectory();
bool fileSetDrive(char drive);
bool fileGetDrive(char& drive);

// ---- Directory search ----
bool fileFindFirst(TFileInfo& info, const std::string& pattern);
bool fileFindNext(TFileInfo& info);
bool fileFind(const std::string& pattern, std::vector<TFileInfo>& found, bool withFolder);
bool directoryIsEmpty(const std::string& path);
std::vector<TFileInfo> collectFiles(const std::vector<std::string>& patterns, const std::string& workingFolder);
std::vector<std::string> collectFileNames(const std::vector<std::string>& patterns, const std::string& workingFolder);

// ---- Deletion (links inside deleted folders are removed, never followed) ----
bool deleteFiles(const std::vector<std::string>& patterns, const std::string& workingFolder);
bool deleteFilesMatching(const std::string& folder, const std::string& pattern, bool recursive, bool force);
bool deleteDirectoryEntries(const std::string& folder, const std::string& pattern, bool recursive, bool force,
                            const std::vector<TFileInfo>& entries);

// ---- Digests and archives ----
// MD5 of the file's bytes followed by the key's bytes, 32 lower-case hex digits; empty on failure.
std::string fileDigest(const std::string& path, const std::string& key);
// The key of validated archives: a setting. It is read once from the file "archive.key" in the
// storage configuration folder (its first line) when that exists, else it is the long-standing
// default that every installed terminal uses; fileSetArchiveKey replaces it for the process.
std::string fileArchiveKey();
void fileSetArchiveKey(const std::string& key);
// Forgets the key read or set, so that the next use reads the file again as a fresh program does.
void fileResetArchiveKeyForTest();
// Runs "tar" (found on PATH) with an argument vector, never through a shell.
bool filePackTar(const std::string& archiveName, const std::vector<std::string>& patterns,
                 const std::string& workingFolder, uint32_t flags);
bool fileUnpackTar(const std::string& archiveName, const std::string& workingFolder, uint32_t flags);

// ---- Short-handle layer: C strings, signed 16-bit handles, optional out-pointers ----
#pragma pack(push, 1)
// The 80-byte find record of the serial service link (little-endian numbers).
struct TFindRecord {
  uint8_t attributes;
  uint8_t unused[3];  // not written
  uint32_t time;
  uint32_t date;
  uint32_t size;
  char name[64];
};
#pragma pack(pop)
static_assert(sizeof(TFindRecord) == 80, "the find record is 80 bytes on the wire");

bool fileDiskSpace(char drive, uint32_t* freeBytes, uint32_t* totalBytes);
int16_t fileOpenRead(const char* path);
int16_t fileOpenReadWrite(const char* path);
int16_t fileOpenWrite(const char* path);
bool fileClose(int16_t handle);
bool fileFlush(int16_t handle);
bool fileChangeSize(int16_t handle, uint32_t size);
bool fileEof(int16_t handle);
bool fileStepBack(int16_t handle);
bool fileSeek(int16_t handle, int32_t offset);
bool fileSeekRelative(int16_t handle, int32_t offset);
int32_t fileTell(int16_t handle);
bool fileWriteByte(int16_t handle, uint8_t byte);
bool fileGetSize(int16_t handle, uint32_t* size);
bool fileRead(int16_t handle, void* buffer, int16_t count);
bool fileRead(int16_t handle, void* buffer, int32_t count);
bool fileWrite(int16_t handle, const void* data, int16_t count);
bool fileWrite(int16_t handle, const void* data, int32_t count);
bool fileGetChar(int16_t handle, uint8_t* byte);
// At most size - 1 characters and a NUL; a size of 0 stores nothing.
bool fileReadLine(int16_t handle, char* buffer, uint8_t size);
bool fileWriteLine(int16_t handle, const char* text);
bool fileRename(const char* oldPath, const char* newPath);
bool fileDelete(const char* path);
bool fileExists(const char* path);
bool directoryExists(const char* path);
// Never overwrites.
bool fileCopy(const char* destination, const char* source);
// Opens mode 1 and writes the buffer from the start; an existing longer file is cut to length.
bool fileWriteAll(const char* path, const void* buffer, uint32_t length);
// The file's size on success (it must fit the capacity), 0 on failure.
uint32_t fileReadAll(const char* path, void* buffer, uint32_t capacity);
bool directoryCreate(const char* path);
bool changeDirectory(const char* path);
bool getCurrentDirectory(char drive, char* buffer, uint32_t size);
bool fileGetDrive(char* drive);
bool fileFindFirst(TFindRecord* record, const char* pattern);
bool fileFindNext(TFindRecord* record);

inline bool filePutChar(int16_t handle, uint8_t byte) { return fileWriteByte(handle, byte); }
inline bool fileReadChar(int16_t handle) { return fileEof(handle); }
inline bool fileUngetChar(int16_t handle) { return fileStepBack(handle); }

}  // namespace filefunc
