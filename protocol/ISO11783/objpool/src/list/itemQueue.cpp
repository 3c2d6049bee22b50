// Block-allocated first-in first-out queues of fixed-size items.
#include "protocol/ISO11783/objpool/src/list/itemQueue.h"

#include <cstring>
#include <new>

#include "base/src/debuglog/cdebug.h"

queue::queue(int32_t queueCount, uint32_t itemSize, int32_t itemsPerBlock)
    : mItemsPerBlock(itemsPerBlock > 0 ? itemsPerBlock : 1),
      mItemSize(itemSize),
      mQueueCount(queueCount > 0 ? queueCount : 0),
      mLists(static_cast<size_t>(mQueueCount)) {
  AllocateNewItemBlock();
}

queue::~queue() { FlushAll(); }

void queue::AllocateNewItemBlock() {
  const size_t count = static_cast<size_t>(mItemsPerBlock);
  const size_t stride = mItemSize > 0 ? mItemSize : 1;
  std::unique_ptr<Node[]> nodes(new (std::nothrow) Node[count]);
  std::unique_ptr<uint8_t[]> items(nodes ? new (std::nothrow) uint8_t[count * stride] : nullptr);
  if (!nodes || !items) {
    CDEBUG_LOG(LEV_CRITICAL, "cQueue", "Out of memory.");
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    nodes[i].item = items.get() + i * stride;
    nodes[i].next = mFree;
    mFree = &nodes[i];
  }
  mNodeBlocks.push_back(std::move(nodes));
  mItemBlocks.push_back(std::move(items));
  ++mBlocks;
}

queue::Node* queue::takeNode() {
  if (mFree == nullptr) AllocateNewItemBlock();
  if (mFree == nullptr) return nullptr;
  Node* node = mFree;
  mFree = node->next;
  node->next = nullptr;
  if (++mInUse > mHighWater) mHighWater = mInUse;
  return node;
}

bool queue::Put(int32_t queueIndex, const void* item) {
  if (queueIndex < 0 || queueIndex >= mQueueCount) return false;
  Node* node = takeNode();
  if (node == nullptr) return false;
  if (item != nullptr && mItemSize > 0) std::memcpy(node->item, item, mItemSize);
  List& list = mLists[static_cast<size_t>(queueIndex)];
  if (list.last != nullptr) list.last->next = node;
  else list.first = node;
  list.last = node;
  ++list.count;
  return true;
}

bool queue::Get(int32_t queueIndex, void* buffer) {
  if (queueIndex < 0 || queueIndex >= mQueueCount) return false;
  List& list = mLists[static_cast<size_t>(queueIndex)];
  Node* node = list.first;
  if (node == nullptr) return false;
  if (buffer != nullptr && mItemSize > 0) std::memcpy(buffer, node->item, mItemSize);
  list.first = node->next;
  if (list.first == nullptr) list.last = nullptr;
  --list.count;
  node->next = mFree;
  mFree = node;
  --mInUse;
  return true;
}

bool queue::GetAny(void* buffer) {
  for (int32_t i = 0; i < mQueueCount; ++i)
    if (Get(i, buffer)) return true;
  return false;
}

void queue::Flush(int32_t queueIndex) {
  while (Get(queueIndex, nullptr)) {
  }
}

void queue::FlushAll() {
  for (int32_t i = 0; i < mQueueCount; ++i) Flush(i);
}

uint32_t queue::GetCount(int32_t queueIndex) const {
  if (queueIndex < 0 || queueIndex >= mQueueCount) return 0;
  return mLists[static_cast<size_t>(queueIndex)].count;
}
