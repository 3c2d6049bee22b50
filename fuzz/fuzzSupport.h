// Shared plumbing of the fuzz targets: a private folder per process, file writing, quiet output.
//
// The targets feed the fuzzer's bytes to the code where outside input enters it. Code that only
// reads from a path gets the bytes as a file in a folder private to the process; HOME points
// there too, so that the storage folders of the debug log and the persistent values stay inside
// it. As root the storage folders are fixed system paths, so a target refuses to run as root
// unless /usr/local is a private tmpfs (tests/unprivileged.sh arranges one).
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The sanitizers' report channel, present only in a program built with a sanitizer: declared
// weak, so that a plain build links and writes to standard error alone.
extern "C" void __sanitizer_report_error_summary(const char* error_summary) __attribute__((weak));

namespace fuzzsupport {

constexpr long kTmpfsMagic = 0x01021994;

// Removes the folder with everything in it when the process ends normally.
class PrivateFolder {
public:
  PrivateFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/nozzle-fuzz-XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (mkdtemp(text.data()) == nullptr) {
      std::perror("fuzz: cannot make a private folder");
      std::abort();
    }
    path_ = text.data();
  }
  ~PrivateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::string& path() const { return path_; }

private:
  std::string path_;
};

// Checks that the process cannot write into the system's storage folders, points HOME into the
// private folder and silences standard output (the code under test prints there; libFuzzer
// reports on standard error). Set NOZZLE_FUZZ_STDOUT=1 to keep the output while reproducing.
inline const std::string& setUp() {
  static const std::string& folder = [] () -> const std::string& {
    if (getuid() == 0) {
      struct statfs fs;
      if (statfs("/usr/local", &fs) != 0 || fs.f_type != kTmpfsMagic) {
        std::fprintf(stderr, "fuzz: refusing to run as root with the real /usr/local; "
                             "run it through tests/unprivileged.sh\n");
        std::exit(2);
      }
    }
    static PrivateFolder privateFolder;
    const std::string home = privateFolder.path() + "/home";
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    const char* keep = std::getenv("NOZZLE_FUZZ_STDOUT");
    if (keep == nullptr || std::strcmp(keep, "1") != 0) {
      std::fflush(stdout);
      const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
      if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
      }
    }
    return privateFolder.path();
  }();
  return folder;
}

// A broken promise of the code under test: the message goes where the sanitizers report (also
// with libFuzzer's -close_fd_mask), then the process aborts so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what) {
  const std::string text = std::string("fuzz check failed: ") + what;
  if (__sanitizer_report_error_summary != nullptr) __sanitizer_report_error_summary(text.c_str());
  std::fprintf(stderr, "%s\n", text.c_str());
  std::abort();
}

inline void expect(bool ok, const char* what) {
  if (!ok) fail(what);
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Replaces a file in one step, as an editor saves: a reader never sees it half written.
inline void replaceFile(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".fuzz-new";
  writeFile(temporary, bytes);
  std::filesystem::rename(temporary, path);
}

inline void removeFile(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// Deletes everything inside the folder, keeping the folder.
inline void emptyFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  for (fs::directory_iterator it(folder, ignored), end; it != end; it.increment(ignored))
    fs::remove_all(it->path(), ignored);
}

// Splits the input at each "\n%%\n" into at most maxParts parts (the last part keeps the rest),
// so that one input can carry several files. A part that is absent stands for a missing file.
inline std::vector<std::string> splitParts(const uint8_t* data, size_t size, size_t maxParts) {
  static const std::string separator = "\n%%\n";
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() + 1 < maxParts) {
    const size_t at = text.find(separator, start);
    if (at == std::string::npos) break;
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace fuzzsupport
