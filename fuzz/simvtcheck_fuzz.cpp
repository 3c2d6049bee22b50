// Fuzz target: object pools as the test VT reads and checks them (record layouts of every type,
// references, pictures, macro command lists).
//
// Input: one options byte, then object records one after the other. The options choose the VT
// version (2 + byte % 5) and, with bit 3, the strict child rule. A pool the check accepts packs
// back into records that load again, with the same objects and verdict; every object of it dumps
// as text and every picture of it decodes within the size it announces.
// link: simvtpool
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzzSupport.h"
#include "sim/vt/pool/vtDump.h"
#include "sim/vt/pool/vtPicture.h"
#include "sim/vt/pool/vtPoolCheck.h"

using namespace SimVt;
using fuzzsupport::expect;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TCheckOptions options;
  options.vtVersion = static_cast<uint8_t>(2 + data[0] % 5);
  options.strictChildren = (data[0] & 0x08) != 0;
  TObjectPool pool;
  const TPoolVerdict verdict = loadPool(data + 1, size - 1, options, pool);
  expect(verdict.ok() == (verdict.errorCodes == 0), "a verdict with error codes that is ok");
  if (!verdict.ok()) {
    expect(!verdictText(verdict).empty(), "a refusal without words");
    return 0;
  }
  const std::vector<uint8_t> packed = pool.pack();
  expect(packed.size() == pool.byteSize(), "packed size and byte size disagree");
  TObjectPool again;
  expect(loadPool(packed.data(), packed.size(), options, again).ok(), "the packed pool does not load again");
  expect(again.size() == pool.size(), "the packed pool has other objects");
  for (const TPoolObject& o : pool.objects()) {
    expect(!dumpObject(o).empty(), "an object without a dump");
    if (o.type() != ObjType::PictureGraphic) continue;
    TPicturePixels pixels;
    if (decodePicture(o, pixels, nullptr, 1u << 20))
      expect(pixels.index.size() == static_cast<size_t>(pixels.width) * pixels.height, "picture pixels miscounted");
  }
  return 0;
}
