// The Macro object (type 28): a list of VT commands handed to the process-wide command hook when an event fires it.
#pragma once

#include <cstdint>
#include <functional>

#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/list/isoItem.h"
#include "protocol/ISO11783/objpool/src/list/itemQueue.h"

class isoobjMacro : public isobaseObj {
public:
  static constexpr uint32_t kType = 28;
  // Receives each command of a running macro: the pool's id, a copy of the command, 0.
  using TCommandHook = std::function<void(uint16_t poolId, IsoPoolCodec::TIsoCommand* command, uint32_t flags)>;

  isoobjMacro(ObjectPool* pool, uint16_t objectId);
  ~isoobjMacro() override;

  // Appends a copy of the command; a Change String Value's text is copied too.
  bool AddCommand(IsoPoolCodec::TIsoCommand command);
  uint32_t GetCommandCount() const { return IsoItem::Count(mCommands); }
  const IsoItemCommand* GetFirstCommand() const { return static_cast<const IsoItemCommand*>(mCommands); }

  // Hands the commands to the hook. A macro fired while another runs waits until that one has
  // sent its commands; a macro fired again while it is still running is a cycle, logged and skipped.
  void ExecuteCommands();
  bool IsExecuting() const { return mExecuting; }
  static void SetCommandHook(TCommandHook hook);

  static size_t GetRecordLength(const uint8_t* record, size_t available);
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override;
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;

private:
  static TCommandHook& hook();

  IsoItem* mCommands = nullptr;
  queue mDeferred;
  bool mExecuting = false;
};
