// One object of a pool as a line of text: its id, type and every attribute and list by name, as the dump command and test failures show it.
#pragma once

#include <string>

#include "sim/vt/pool/vtObjectPool.h"

namespace SimVt {

// "200 Output Rectangle: line attributes=301 width=80 ... macro refs=[On Show:7]"; texts quoted,
// long byte lists as their length.
std::string dumpObject(const TPoolObject& object);

}  // namespace SimVt
