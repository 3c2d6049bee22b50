// Thread stacks: what the C library takes from the top of every new thread's stack, and the
// stack watch, a debug option that measures each thread's deepest stack use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace threadfunc {

// The least stack a thread gets for its frames, whatever it asks for.
constexpr uint32_t kMinStackSize = 16384;

// The bytes a thread that asked for stackSize gets for its frames: at least kMinStackSize, and in
// the sanitizer builds four times that, since their instrumented frames are several times larger.
size_t stackForFrames(uint32_t stackSize);

// The bytes glibc keeps for itself at the top of a new thread's stack before the thread's first
// frame: the static thread-local storage of the program and of every library it loaded at start,
// and the thread descriptor. A thread asked for N bytes would keep only N minus these for its
// frames (a third of 16384 in a program with much thread-local data), so ThreadCreate adds them.
// Measured once per process by a short probe thread.
size_t stackReserve();

// The stack watch. Off unless the environment variable NOZZLE_STACK_REPORT names a file when the
// process starts its first thread; the sanitizer builds never watch (their frames are not the
// product's). Every thread that ThreadCreate starts then fills the free part of its stack with a
// pattern when it starts, and when it ends (or, for one still running, when the process exits)
// appends one line to that file, tab-separated:
//
//   program  pid  thread-name  origin-file:line  stack  peak  reserve  end|exit  ok|over
//
// stack: the bytes the thread has for its frames (what it asked for, at least 16384); peak: the
// deepest of them that it used; reserve: what the C library took above them in this thread.
// "over" marks a thread that left less than a quarter of its stack free; such a thread also
// writes one line on the thread layer's output stream.
namespace stackwatch {

constexpr const char* kEnvironment = "NOZZLE_STACK_REPORT";

// True when this process watches its threads' stacks.
bool enabled();

// The most a thread may use of a stack of that size: three quarters of it.
size_t limit(size_t stackSize);

// Watches the calling thread from construction to destruction; does nothing when the watch is
// off. The caller is the thread's start function, before the thread's own function runs;
// frameBase is where that function's frame begins (its frame address), the top of the thread's
// own frames, and stackSize what the thread was asked to get.
class ThreadWatch {
public:
  ThreadWatch(const std::string& name, const std::string& file, int32_t line, uint32_t stackSize,
              const void* frameBase);
  ThreadWatch(const ThreadWatch&) = delete;
  ThreadWatch& operator=(const ThreadWatch&) = delete;
  ~ThreadWatch();

private:
  struct Entry* m_entry = nullptr;
};

}  // namespace stackwatch

namespace detail {
// Switches the watch on (a file name) or off (empty) for threads started from now on, whatever
// the environment said: for tests of the watch itself.
void setStackReport(const std::string& path);
// Reports every watched thread that still runs, as the process does when it exits.
void reportRunningStacks();
}  // namespace detail

}  // namespace threadfunc
