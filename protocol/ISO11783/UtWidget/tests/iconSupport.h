// Helpers of the icon tests: the design factory registered for the test program, log capture of one call, and the expansion of stored icon data.
#pragma once

#include <doctest/doctest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/logCapture.h"
#include "protocol/ISO11783/UtWidget/src/icons/UtIconFactoryDesign2020.h"
#include "protocol/ISO11783/objpool/src/helpers/pictureData.h"
#include "tests/support/testFolder.h"

namespace icontest {

inline std::unique_ptr<UtObjPool::UtIconFactoryDesign2020>& designFactorySlot() {
  static std::unique_ptr<UtObjPool::UtIconFactoryDesign2020> factory;
  return factory;
}

// The design factory, built and so registered on its first use in a case: each case starts with
// no factory registered (resetIconFactories), as a program of its own would, so a case that asks
// for an icon before it asks for this one fails here. Tests of the registration order itself run
// in a fresh process (TEST_CHILD_BODY).
inline UtObjPool::UtIconFactoryDesign2020& designFactory() {
  std::unique_ptr<UtObjPool::UtIconFactoryDesign2020>& factory = designFactorySlot();
  if (!factory) factory = std::make_unique<UtObjPool::UtIconFactoryDesign2020>();
  REQUIRE(UtObjPool::UtIconFactory::instance() == factory.get());
  return *factory;
}

// No factory registered and none built, as at a program's start; run before and after each case.
inline void resetIconFactories() {
  UtObjPool::UtIconFactory::resetForTest();
  designFactorySlot().reset();
}

// What the debug log wrote while body ran.
inline std::string logOf(const std::function<void()>& body) {
  TestFolder folder;
  StdoutCapture capture(folder.file("log.txt"));
  body();
  return capture.finish();
}

inline size_t count(const std::string& all, const std::string& text) {
  size_t n = 0;
  for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
  return n;
}

// The pixels of 8-bit data, raw or run-length coded, by the pool library's decoder (not the
// generator's); empty when the data does not decode to exactly width x height.
inline std::vector<uint8_t> pixelsOf(uint16_t width, uint16_t height, bool runLength, const uint8_t* data,
                                     size_t size) {
  const size_t area = static_cast<size_t>(width) * height;
  if (!runLength) return size == area ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
  size_t counted = 0;
  for (size_t i = 0; i + 1 < size; i += 2) counted += data[i];
  std::vector<uint8_t> out(area);
  if (size % 2 != 0 || counted != area || isoobjDecodeRunLength(out.data(), out.size(), data, size) != area) return {};
  return out;
}

}  // namespace icontest
