// Replays saved inputs of a fuzz target without libFuzzer: the seeds and earlier findings run as a
// plain test under the sanitizers of the test build.
//
//   <target>_replay [file or folder]...
//
// Calls the target's LLVMFuzzerInitialize (where it has one), then LLVMFuzzerTestOneInput with the
// empty input and with every file given or found below a given folder, in name order. Each input
// sits in a heap block of exactly its size, so a read past its end is caught as it would be while
// fuzzing. The name of each input goes to standard error before it runs, so a sanitizer report
// that follows names the input that caused it.
//
// After the last input the leak check runs and the program ends normally, so that the exit-time
// destruction of statics is checked as well: code under test must leave no thread running into it.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
// The leak sanitizer's check, where the program has it (the test build's AddressSanitizer).
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace {

namespace fs = std::filesystem;

// Collects the regular files at a path (the path itself, or every file below a folder).
bool collect(const std::string& path, std::vector<std::string>& files) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) {
    std::fprintf(stderr, "replay: cannot read '%s': %s\n", path.c_str(), error.message().c_str());
    return false;
  }
  if (fs::is_regular_file(status)) {
    files.push_back(path);
    return true;
  }
  if (!fs::is_directory(status)) {
    std::fprintf(stderr, "replay: '%s' is neither a file nor a folder\n", path.c_str());
    return false;
  }
  std::vector<std::string> found;
  for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) found.push_back(it->path().string());
  }
  if (error) {
    std::fprintf(stderr, "replay: cannot list '%s': %s\n", path.c_str(), error.message().c_str());
    return false;
  }
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
  return true;
}

bool readFile(const std::string& path, std::vector<char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void runOne(const std::vector<char>& bytes) {
  // A block of exactly the input's size (none for the empty input), as libFuzzer passes it.
  std::unique_ptr<uint8_t[]> copy(bytes.empty() ? nullptr : new uint8_t[bytes.size()]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  LLVMFuzzerTestOneInput(copy.get(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (!collect(argv[i], files)) return 2;
  }
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);

  std::fprintf(stderr, "replay: (empty input)\n");
  runOne({});
  std::vector<char> bytes;
  for (const std::string& file : files) {
    if (!readFile(file, bytes)) {
      std::fprintf(stderr, "replay: cannot read '%s': %s\n", file.c_str(), std::strerror(errno));
      return 2;
    }
    std::fprintf(stderr, "replay: %s (%zu bytes)\n", file.c_str(), bytes.size());
    runOne(bytes);
  }
  if (__lsan_do_leak_check != nullptr) __lsan_do_leak_check();  // ends the process on a leak
  std::fprintf(stderr, "replay: %zu inputs and the empty one, no finding\n", files.size());
  return 0;
}
