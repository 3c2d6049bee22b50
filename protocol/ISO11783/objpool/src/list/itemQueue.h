// A set of first-in first-out queues of fixed-size items, allocated in blocks and recycled through a free list.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class queue {
public:
  // Allocates the first block at once; further blocks come as items are put.
  queue(int32_t queueCount, uint32_t itemSize, int32_t itemsPerBlock);
  virtual ~queue();
  queue(const queue&) = delete;
  queue& operator=(const queue&) = delete;

  // Copies itemSize bytes of item (when given) to the end of that queue.
  bool Put(int32_t queueIndex, const void* item);
  // Copies the first item of that queue into buffer (when given) and removes it.
  bool Get(int32_t queueIndex, void* buffer);
  // The first item of the lowest-numbered queue that has one.
  bool GetAny(void* buffer);
  void Flush(int32_t queueIndex);
  void FlushAll();
  // Adds a block of free nodes; logs "Out of memory." when the block cannot be had.
  void AllocateNewItemBlock();

  uint32_t GetCount(int32_t queueIndex) const;
  uint32_t GetBlockCount() const { return mBlocks; }
  uint32_t GetItemsInUse() const { return mInUse; }
  uint32_t GetHighWater() const { return mHighWater; }

private:
  struct Node {
    Node* next = nullptr;
    uint8_t* item = nullptr;
  };
  struct List {
    Node* first = nullptr;
    Node* last = nullptr;
    uint32_t count = 0;
  };

  Node* takeNode();

  int32_t mItemsPerBlock;
  uint32_t mItemSize;
  int32_t mQueueCount;
  uint32_t mBlocks = 0;
  uint32_t mInUse = 0;
  uint32_t mHighWater = 0;
  Node* mFree = nullptr;
  std::vector<List> mLists;
  // Every node, free or queued, lives in a block: the nodes in one array, their items in another.
  std::vector<std::unique_ptr<Node[]>> mNodeBlocks;
  std::vector<std::unique_ptr<uint8_t[]>> mItemBlocks;
};
