// poolslots: writes the language slot table of the pool library from the pool description's String Variables.
#include <iostream>

#include "apps/corrimal/pool/compiler/poolCompile.h"
#include "apps/corrimal/pool/compiler/poolOutput.h"

using namespace PoolCompiler;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: poolslots pool.xml contract.txt slot-table.inc\n";
    return 2;
  }
  try {
    const Description d = readDescription(argv[1]);
    const Contract contract = readContract(argv[2]);
    Errors errors;
    checkSlots(d, contract, errors);
    if (!errors.empty()) {
      for (const DescriptionError& e : errors) std::cerr << e.where.text() << ": error: " << e.message << "\n";
      return 1;
    }
    writeIfChanged(argv[3], slotTableSource(slotTable(d)));
  } catch (const DescriptionError& e) {
    std::cerr << e.where.text() << ": error: " << e.message << "\n";
    return 1;
  }
  return 0;
}
