// Construction bookkeeping of the data masks: the counter, the nesting depth and the shared construction timer.
#include "protocol/ISO11783/UtWidget/src/datamask/DataMaskBaseBase.h"

#include <cstdio>
#include <string>

#include "base/src/profiler/profiler.h"
#include "protocol/ISO11783/UtWidget/src/base/UtWidgetBase.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace UtObjPool {

namespace {

uint32_t s_counter = 0;
uint32_t s_nesting = 0;

libbase::TProfiler::TTimer* timer() {
  static libbase::TProfiler::TTimer* t = libbase::TProfiler::registerTimer("DataMaskBaseBase", false);
  return t;
}

}  // namespace

DataMaskBaseBase::DataMaskBaseBase(ObjectPool& pool, const std::string& name)
    : m_name(UtWidgetBase::trim(name, ' ')), m_pool(pool), m_sequence(s_counter) {
  libbase::TProfiler::startTimer(timer());
  ++s_counter;
  ++s_nesting;
}

uint32_t DataMaskBaseBase::getNestingDepth() { return s_nesting; }

void DataMaskBaseBase::constructDone() {
  if (m_constructing) {
    if (s_nesting > 0) --s_nesting;
    m_constructing = false;
    libbase::TProfiler::stopTimer(timer());
    return;
  }
  const std::string indent(2 * static_cast<size_t>(s_nesting), ' ');
  std::printf("%6d%4u%6u %s construct done TWICE!!!!!!!!! : %s\n", static_cast<int>(rtkTimeMs()), m_sequence,
              static_cast<unsigned>(m_pool.getNextFreeObjectId()), indent.c_str(), m_name.c_str());
  std::fflush(stdout);
}

}  // namespace UtObjPool
