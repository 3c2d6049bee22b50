// What every test program's sources get precompiled ahead of them (cmake/Components.cmake,
// nozzle_tune_test_programs): doctest and the standard headers most tests use. Only headers
// whose inclusion cannot change what a test means belong here; a test still includes what it
// uses itself.
#pragma once

#include <doctest/doctest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
