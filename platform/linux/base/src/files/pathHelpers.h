// Path joining and splitting, folder creation and removal, temporary folders and a backup guard.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Joins with exactly one "/": an empty second part gives the first, an absolute second part
// replaces the first, an empty first part gives the second.
std::string combinePath(const std::string& first, const std::string& second);
std::string combinePath(const std::string& a, const std::string& b, const std::string& c);
std::string combinePath(const std::string& a, const std::string& b, const std::string& c, const std::string& d);
std::string combinePath(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                        const std::string& e);

bool pathIsAbsolute(const std::string& path);
// The text after the last "/"; withoutExtension cuts it at its last ".".
std::string pathFileName(const std::string& path, bool withoutExtension);
// The text before the last "/"; empty when there is none or it is the first character.
std::string pathFolder(const std::string& path);
// The text after the last "." of the file name ("." in front with withDot); empty without one.
std::string pathFileExtension(const std::string& path, bool withDot);
// {path up to the last "." of its file name, the rest from that "."}; {path, ""} without one.
std::pair<std::string, std::string> splitFileExtension(const std::string& path);
std::string pathSeparatorString();

// The canonical absolute path; empty on failure.
std::string realPath(const std::string& path);
// Creates every missing folder of the path (mode 0755); true when no creation failed.
bool makeDirectoryPath(const std::string& path);
// A new private folder /tmp/toolsmisc-XXXXXX (mode 0700); false and an empty path on failure.
bool makeTempDirectory(std::string& path);
// Removes the folder, with its contents when recursive. Links inside are removed, never followed;
// names beginning with "." are left. 1: removed, 2: not empty afterwards, 0: any other failure.
int removeDirectory(const std::string& path, bool recursive);
bool isRegularFileNoFollow(const std::string& path);
bool isDirectory(const std::string& path, bool followLinks);
bool isMountPoint(const std::string& path);
// Seconds since 1970 of the last change; 0 when the path cannot be examined.
int64_t fileModificationTime(const std::string& path);
// Bytes; -1 when the path cannot be examined.
int64_t pathFileSize(const std::string& path);
// The paths that match a shell pattern, unsorted; empty on no match or error.
std::vector<std::string> globPaths(const std::string& pattern, bool ignoreErrors);
bool renamePath(const std::string& oldPath, const std::string& newPath);
// Unlinks a regular file (a link is not followed); false for anything else.
bool fileDeleteIfRegular(const std::string& path);

bool isHexDigit(char c);
// The NMEA 0183 checksum: exclusive or of the sentence between "$" and "*hh".
uint8_t sentenceChecksum(const std::string& sentence);
std::string sentenceChecksumText(const std::string& sentence);

// Keeps the file at a path as path~ while it is being replaced. Only release(true) keeps the new
// file; release(false), or a guard destroyed without a commit, brings the backup back.
class TFileBackupGuard {
public:
  explicit TFileBackupGuard(const std::string& path);
  ~TFileBackupGuard();
  TFileBackupGuard(const TFileBackupGuard&) = delete;
  TFileBackupGuard& operator=(const TFileBackupGuard&) = delete;

  void release(bool commit);

private:
  std::string name_;
  bool active_ = true;
  bool restore_ = false;
};
