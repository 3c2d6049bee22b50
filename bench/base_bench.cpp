// Benchmark of the base services: MD5 against md5sum, CRC-32 throughput and the cost of a persistent change.
#include "base/src/checksum/crc.h"
#include "platform/linux/base/src/util/md5.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "platform/linux/base/src/files/persistentObject.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The best of a few runs: the figure of an undisturbed run on a shared machine.
template <typename Work>
double bestSeconds(int runs, Work work) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const Clock::time_point start = Clock::now();
    work();
    best = std::min(best, secondsSince(start));
  }
  return best;
}
}  // namespace

int main() {
  std::string folder;
  if (!makeTempDirectory(folder)) {
    std::fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  const std::string file = combinePath(folder, "data.bin");
  constexpr std::size_t kFileBytes = 64u * 1024u * 1024u;
  std::vector<unsigned char> data(kFileBytes);
  std::mt19937 random(1);
  for (unsigned char& byte : data) byte = static_cast<unsigned char>(random());
  if (!filefunc::fileWriteBytes(file, data, filefunc::kOpenWriteTruncate)) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return 1;
  }
  const double mib = static_cast<double>(kFileBytes) / (1024.0 * 1024.0);

  std::string ours;
  const double md5Seconds = bestSeconds(3, [&] { ours = filefunc::fileDigest(file, ""); });
  std::string theirs;
  const std::string command = "md5sum '" + file + "'";
  const double md5sumSeconds = bestSeconds(3, [&] {
    FILE* pipe = popen(command.c_str(), "r");
    char text[33] = {};
    if (pipe != nullptr) {
      if (std::fread(text, 1, 32, pipe) != 32) text[0] = '\0';
      pclose(pipe);
    }
    theirs = text;
  });
  if (ours != theirs) std::fprintf(stderr, "digests differ: %s %s\n", ours.c_str(), theirs.c_str());
  std::printf("md5_throughput: %.1f MiB/s\n", mib / md5Seconds);
  std::printf("md5sum_throughput: %.1f MiB/s\n", mib / md5sumSeconds);
  std::printf("md5_vs_md5sum_ratio: %.2f x\n", md5sumSeconds / md5Seconds);

  constexpr std::size_t kCrcBytes = 16u * 1024u * 1024u;
  uint32_t crc = 0;
  const double crcSeconds = bestSeconds(3, [&] {
    std::unique_ptr<CRC> engine = createCrc32();
    engine->update(data.data(), static_cast<int32_t>(kCrcBytes));
    crc = engine->value();
  });
  std::printf("crc32_throughput: %.1f MB/s\n", static_cast<double>(kCrcBytes) / 1e6 / crcSeconds);
  if (crc == 0) std::printf("crc32_value_zero: 1 flag\n");

  {
    PersistentObjectPath object("Bench", folder, 100, 10000);
    std::vector<double> costs;
    constexpr int kCalls = 20000;
    costs.reserve(kCalls);
    const std::string base(96, 'v');
    for (int i = 0; i < kCalls; ++i) {
      const std::string value = base + std::to_string(i);
      const Clock::time_point start = Clock::now();
      object.setData(value);
      costs.push_back(secondsSince(start) * 1e6);
    }
    std::sort(costs.begin(), costs.end());
    std::printf("persistent_setData_median: %.2f us\n", costs[costs.size() / 2]);
    std::printf("persistent_setData_p99: %.2f us\n", costs[costs.size() * 99 / 100]);
    std::printf("persistent_setData_max: %.2f us\n", costs.back());
  }
  removeDirectory(folder, true);
  return 0;
}
