// Cost of an emission into three directly connected slots, of three plain calls, and of a post plus execute.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"

namespace {

constexpr int kBatches = 100;
constexpr int kPerBatch = 10000;  // 1 000 000 operations per figure

volatile uint64_t g_sink = 0;

__attribute__((noinline)) void consumerA(int v) { g_sink = g_sink + static_cast<uint64_t>(v); }
__attribute__((noinline)) void consumerB(int v) { g_sink = g_sink ^ static_cast<uint64_t>(v); }
__attribute__((noinline)) void consumerC(int v) { g_sink = g_sink + 3u * static_cast<uint64_t>(v); }

// Median over the batches of the mean cost of one operation, in nanoseconds.
template <typename Op>
double medianNs(Op op) {
  std::vector<double> perOp;
  perOp.reserve(kBatches);
  for (int b = 0; b < kBatches; ++b) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPerBatch; ++i) op(i);
    const auto end = std::chrono::steady_clock::now();
    perOp.push_back(std::chrono::duration<double, std::nano>(end - start).count() / kPerBatch);
  }
  std::sort(perOp.begin(), perOp.end());
  return perOp[perOp.size() / 2];
}

}  // namespace

int main() {
  libbase::Signal<int> source;
  libbase::Slot<int> a(consumerA), b(consumerB), c(consumerC);
  source.connect(&a);
  source.connect(&b);
  source.connect(&c);

  const double emitNs = medianNs([&](int i) { source.emit(i); });
  const double directNs = medianNs([](int i) {
    consumerA(i);
    consumerB(i);
    consumerC(i);
  });

  libbase::Slot<int> queued(consumerA);
  const libbase::SigSlotConnection<int> record(&queued, false, nullptr);
  const double postNs = medianNs([&](int i) {
    queued.post(record, i);
    queued.execute();
  });

  std::printf("sigslot_emit_3_slots: %.1f ns\n", emitNs);
  std::printf("sigslot_emit_per_slot: %.1f ns\n", emitNs / 3.0);
  std::printf("sigslot_direct_3_calls: %.1f ns\n", directNs);
  std::printf("sigslot_emit_to_direct_ratio: %.1f x\n", emitNs / directNs);
  std::printf("sigslot_post_execute: %.1f ns\n", postNs);
  return 0;
}
