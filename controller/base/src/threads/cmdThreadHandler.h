// A command thread that hands every command to a function held by its owner, so that a class can
// run its own command loop without deriving from the thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sw_drv/RTkernel/linux/src/threadQueue.h"

namespace threadfunc {

// The loop ends at the first command for which the handler returns false; commands queued behind
// it stay queued. The owner posts such a command before it destroys the thread.
template <typename T>
class CmdThreadHandler : public CmdThread<T> {
public:
  CmdThreadHandler(const std::string& name, std::function<bool(T)> handler, int priority, int stackSize)
      : CmdThread<T>(name, static_cast<uint32_t>(priority), static_cast<uint32_t>(stackSize)),
        m_handler(std::move(handler)) {}
  // Joins before the handler goes, so that a loop still finishing its last command never calls a
  // destroyed function.
  ~CmdThreadHandler() override { CmdThread<T>::join(); }

  void start() override { CmdThread<T>::start(); }
  TThreadHandle create() override { return CmdThread<T>::create(); }

  bool handleCommand(T command) override { return m_handler(command); }

  // Commands waiting for the loop, and room left before postCmd would wait.
  int32_t pendingCount() { return this->commandQueue().count(); }
  int32_t freeCount() { return this->commandQueue().freeCount(); }

private:
  std::function<bool(T)> m_handler;
};

}  // namespace threadfunc
