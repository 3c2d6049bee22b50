// Fuzz target: version texts ("1.40a", "<name>-Ver-1_40a") as a peer or a file gives them, and
// the repository and build-date keywords the suite version is derived from.
//
// Input: two texts separated by a line "%%" (the second is optional).
#include <cstdint>
#include <string>
#include <vector>

#include "base/src/version/suiteVersion.h"
#include "base/src/version/versionNumber.h"
#include "fuzz/fuzzSupport.h"

namespace {

using fuzzsupport::expect;

void checkVersion(const TVersion& v) {
  const std::string text = v.toString(true);
  v.toString(false);
  expect(v.isValid() == (v.value() != 0), "validity and value disagree");
  // A version read from text prints as text that reads back as the same version.
  if (v.isValid()) expect(TVersion(text).value() == v.value(), "a printed version does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = fuzzsupport::splitParts(data, size, 2);
  const TVersion a(parts[0]);
  const TVersion b(parts.size() > 1 ? parts[1] : parts[0]);
  checkVersion(a);
  checkVersion(b);
  expect((a < b) + (a == b) + (a > b) == 1, "versions are not ordered");
  expect((a <= b) == !(a > b) && (a >= b) == !(a < b) && (a != b) == !(a == b), "comparisons disagree");

  const TSuiteVersionInfo info = suiteVersionInfoFrom(parts[0], parts.size() > 1 ? parts[1] : std::string());
  if (info.hasVersion) {
    const TVersion tagged(info.versionTag);
    tagged.toString(true);
  }
  return 0;
}
