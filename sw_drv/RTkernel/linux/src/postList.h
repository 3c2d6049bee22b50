// A list that any number of threads append to without a lock and one consumer empties at once, in
// the order of appending: for log lines and other records that real-time threads hand to a writer
// thread, so a caller never waits for a lock that another (preempted) thread holds.
#pragma once

#include <atomic>
#include <utility>

namespace threadfunc {

template <typename T>
class PostList {
public:
  PostList() = default;
  PostList(const PostList&) = delete;
  PostList& operator=(const PostList&) = delete;
  ~PostList() { freeNodes(m_newest.exchange(nullptr)); }

  // Appends; true when the list was empty before (the moment to wake the consumer).
  bool push(T value) {
    // The node belongs to the consumer once it is linked in: what was there before is read from
    // a local, never from the node.
    Node* node = new Node{std::move(value), nullptr};
    Node* before = m_newest.load(std::memory_order_relaxed);
    do {
      node->next = before;
    } while (!m_newest.compare_exchange_weak(before, node, std::memory_order_release, std::memory_order_relaxed));
    return before == nullptr;
  }

  // Takes everything appended so far and calls handle(value) for each, oldest first; returns how
  // many. Only one thread at a time may take.
  template <typename Handler>
  size_t takeAll(Handler&& handle) {
    Node* newest = m_newest.exchange(nullptr, std::memory_order_acquire);
    Node* oldest = nullptr;
    while (newest != nullptr) {
      Node* next = newest->next;
      newest->next = oldest;
      oldest = newest;
      newest = next;
    }
    size_t count = 0;
    while (oldest != nullptr) {
      Node* next = oldest->next;
      handle(oldest->value);
      delete oldest;
      oldest = next;
      ++count;
    }
    return count;
  }

  bool empty() const { return m_newest.load(std::memory_order_acquire) == nullptr; }

private:
  struct Node {
    T value;
    Node* next;
  };

  static void freeNodes(Node* node) {
    while (node != nullptr) {
      Node* next = node->next;
      delete node;
      node = next;
    }
  }

  std::atomic<Node*> m_newest{nullptr};  // the newest node; each points at the one before it
};

}  // namespace threadfunc
