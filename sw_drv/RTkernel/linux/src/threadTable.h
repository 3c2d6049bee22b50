// The process-wide table of started threads, shared by the thread layer and its crash reporters.
#pragma once

#include <unordered_map>

#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace threadfunc {
namespace detail {

struct ThreadTable {
  threadfunc::mutex lock;
  std::unordered_map<TThreadHandle, TThreadInfo> records;
};

// Created on first use and never destroyed, so that threads still running while the process
// exits can look themselves up.
ThreadTable& threadTable();

// The calling thread's own record in the table (null until it has one). Records are nodes of the
// table and never move, so the crash reporter may read this without taking the table's lock.
const TThreadInfo* ownThreadRecord();
void setOwnThreadRecord(const TThreadInfo* record);

bool quiet();

}  // namespace detail
}  // namespace threadfunc
