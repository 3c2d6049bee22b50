// The Macro object: its commands, their record form and their execution through the command hook.
#include "protocol/ISO11783/objpool/src/objects/isoobjMacro.h"

#include <new>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {
constexpr size_t kFixed = 5;
}

isoobjMacro::isoobjMacro(ObjectPool* pool, uint16_t objectId)
    : isobaseObj(pool, objectId, kType), mDeferred(1, sizeof(uint16_t), 32) {}

isoobjMacro::~isoobjMacro() {
  while (mCommands != nullptr) delete mCommands;
}

isoobjMacro::TCommandHook& isoobjMacro::hook() {
  static TCommandHook commandHook;
  return commandHook;
}

void isoobjMacro::SetCommandHook(TCommandHook commandHook) { hook() = std::move(commandHook); }

bool isoobjMacro::AddCommand(IsoPoolCodec::TIsoCommand command) {
  return new (std::nothrow) IsoItemCommand(&mCommands, command) != nullptr;
}

void isoobjMacro::ExecuteCommands() {
  ObjectPool* pool = getObjectPool();
  if (pool == nullptr || !hook()) return;
  if (isoobjMacro* running = pool->getExecutingMacro()) {
    if (running->mExecuting) {
      const uint16_t id = getObjectId();
      running->mDeferred.Put(0, &id);
      return;
    }
  }
  if (mExecuting) {
    CDEBUG_LOGF(LEV_WARNING, "cIsoMacro", "Circular macro reference detected. ObjId %u", getObjectId());
    return;
  }
  mExecuting = true;
  pool->setExecutingMacro(getObjectId());
  // The hook may change the pool: the commands are copied before the first one is handed on.
  std::vector<IsoPoolCodec::TIsoCommand> commands;
  for (const IsoItemCommand* item = GetFirstCommand(); item != nullptr; item = item->GetNextItem())
    commands.push_back(item->command());
  const TCommandHook run = hook();
  for (IsoPoolCodec::TIsoCommand& command : commands) {
    IsoPoolCodec::TIsoCommand copy = command;
    run(pool->getPoolId(), &copy, 0);
  }
  pool->setExecutingMacro(kIsoNoObject);
  uint16_t deferredId = kIsoNoObject;
  while (mDeferred.Get(0, &deferredId)) {
    if (isoobjMacro* macro = dynamic_cast<isoobjMacro*>(pool->GetObject(deferredId, kType))) macro->ExecuteCommands();
  }
  mExecuting = false;
}

size_t isoobjMacro::GetRecordLength(const uint8_t* record, size_t available) {
  size_t bytes = 0;
  if (!isoRecordU16(record, available, 3, bytes)) return 0;
  return kFixed + bytes;
}

void isoobjMacro::eventHandler(TIsoEventBase& event, int32_t depth) { isobaseObj::eventHandler(event, depth); }

uint32_t isoobjMacro::GetPackedSize() const {
  uint32_t size = kFixed;
  for (const IsoItemCommand* item = GetFirstCommand(); item != nullptr; item = item->GetNextItem())
    size += IsoPoolCodec::isoCommandLength(item->command());
  return size;
}

uint8_t* isoobjMacro::Pack(uint8_t* out) const {
  TRecordWriter w(out);
  packHeader(w);
  uint8_t* countAt = w.position();
  w.u16(0);
  uint8_t* position = w.position();
  uint32_t total = 0;
  for (const IsoItemCommand* item = GetFirstCommand(); item != nullptr; item = item->GetNextItem()) {
    const uint16_t n = IsoPoolCodec::isoCommandEncode(item->command(), position);
    if (n == 0) return nullptr;
    total += n;
    if (total > 0xFFFF) return nullptr;
    position += n;
  }
  countAt[0] = static_cast<uint8_t>(total);
  countAt[1] = static_cast<uint8_t>(total >> 8);
  return position;
}

const uint8_t* isoobjMacro::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  const uint16_t bytes = r.u16();
  const uint8_t* commands = r.bytes(bytes);
  if (commands == nullptr) return nullptr;
  size_t used = 0;
  while (used < bytes) {
    IsoPoolCodec::TIsoCommand command;
    const uint16_t n = IsoPoolCodec::isoCommandDecode(command, commands + used, bytes - used);
    if (n == 0) return nullptr;
    const bool added = AddCommand(command);
    IsoPoolCodec::isoCommandRelease(command);
    if (!added) return nullptr;
    used += n;
  }
  return r.position();
}
