// Test helper: takes the messages of the process's debug log for the time of one test (the base
// library's capture, under the name these tests know it by).
#pragma once

#include "base/tests/logCapture.h"

using VtLogCapture = LogCapture;
