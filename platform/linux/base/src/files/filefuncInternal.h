// Shared pieces of the file-helper sources: the logical working folder and absolute-path helpers.
#pragma once

#include <string>

namespace filefunc {
namespace internal {

// The text of errno for log lines.
std::string errorText(int error);
// A C-string-layer path: normalised and, when relative, resolved against the logical working folder.
std::string resolveShortPath(const char* path);
// The logical working folder set by changeDirectory; empty when none was set.
std::string logicalWorkingFolder();
void setLogicalWorkingFolder(const std::string& folder);
// The path made absolute against the process's working folder (unchanged when already absolute).
std::string absolutePath(const std::string& path);
// The process's working folder; empty when it cannot be read. (Path buffers stay off the stack:
// these helpers run on threads with 16 KiB stacks.)
std::string processWorkingFolder();
// Deletes a whole tree, hidden entries and read-only files included; links are unlinked, never followed.
bool deleteTree(const std::string& folder);
// The folder with every glob special character escaped, so that only the pattern part matches.
std::string globEscape(const std::string& folder);

}  // namespace internal
}  // namespace filefunc
