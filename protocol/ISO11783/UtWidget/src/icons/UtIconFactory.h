// The process-wide icon factory: widgets ask it for an icon by id and the room they have; the base factory knows no icon, a design's factory derives from it.
//
// Which factory answers is decided once, by whatever comes first: the construction of a factory
// (normally the program's static design factory, before main) or the first call of instance(),
// which then registers a base factory of its own. A later factory is never registered; the
// registered one is never unregistered (only a test program's resetForTest does), so it must
// outlive every caller. Event thread only.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/UtWidget/src/icons/UtIcon.h"
#include "protocol/ISO11783/UtWidget/src/icons/UtIconId.h"
#include "protocol/ISO11783/objpool/src/types/isoTypes.h"

namespace UtObjPool {

class UtIconFactory {
public:
  // Registers this factory when none is yet; otherwise warns and leaves the registered one.
  UtIconFactory();
  virtual ~UtIconFactory() = default;
  UtIconFactory(const UtIconFactory&) = delete;
  UtIconFactory& operator=(const UtIconFactory&) = delete;

  // The registered factory; never null (see above).
  static UtIconFactory* instance();

  // None registered, as in a program that has just started: the next construction or call of
  // instance() registers again (a base factory that instance() made is deleted; any other stays
  // its owner's). A test program runs many cases in one process, each as a fresh program.
  static void resetForTest();

  // The icon for at most width x height pixels. The base knows none: the empty icon, with a
  // warning for any id but 0.
  virtual UtIcon getIcon(UtIconId id, uint16_t width, uint16_t height);
  UtIcon getIcon(UtIconId id, const TIsoSize& size) { return getIcon(id, size.width, size.height); }

private:
  static UtIconFactory* s_instance;
};

}  // namespace UtObjPool
