// The root of every data mask: its name, its pool and the bookkeeping of its construction (sequence number, nesting depth, construction time in the profiler).
#pragma once

#include <cstdint>
#include <string>

class ObjectPool;

namespace UtObjPool {

class DataMaskBaseBase {
public:
  // The name is kept without blanks at both ends.
  DataMaskBaseBase(ObjectPool& pool, const std::string& name);
  virtual ~DataMaskBaseBase() = default;
  DataMaskBaseBase(const DataMaskBaseBase&) = delete;
  DataMaskBaseBase& operator=(const DataMaskBaseBase&) = delete;

  const std::string& getName() const { return m_name; }
  ObjectPool& getObjectPool() const { return m_pool; }
  uint32_t getSequenceNumber() const { return m_sequence; }
  bool isConstructing() const { return m_constructing; }

  // A derived mask calls it once its construction is complete: the construction time goes to
  // the profiler timer "DataMaskBaseBase" and the mask no longer counts as being built. A second
  // call only writes a line to standard output.
  void constructDone();

  // Masks whose construction has begun and not been completed.
  static uint32_t getNestingDepth();

private:
  bool m_constructing = true;
  std::string m_name;
  ObjectPool& m_pool;
  uint32_t m_sequence;
};

}  // namespace UtObjPool
