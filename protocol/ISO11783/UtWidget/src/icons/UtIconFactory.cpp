// The base icon factory and the registration of the process-wide one.
#include "protocol/ISO11783/UtWidget/src/icons/UtIconFactory.h"

#include "base/src/debuglog/cdebug.h"

namespace UtObjPool {

namespace {
const char* const kCategory = "cIconFactory";
// The base factory that instance() made for itself, if it is the registered one.
UtIconFactory* g_madeByInstance = nullptr;
}

UtIconFactory* UtIconFactory::s_instance = nullptr;

UtIconFactory::UtIconFactory() {
  if (s_instance == nullptr) {
    s_instance = this;
    return;
  }
  CDEBUG_LOG(LEV_WARNING, kCategory, "IconFactory has already been instantiated");
}

UtIconFactory* UtIconFactory::instance() {
  if (s_instance == nullptr) {
    CDEBUG_LOG(LEV_WARNING, kCategory,
               "instance() called before constructor - design and application specific icons will not be available");
    // Registers itself; it lives as long as the program.
    g_madeByInstance = new UtIconFactory();
  }
  return s_instance;
}

void UtIconFactory::resetForTest() {
  if (s_instance != nullptr && s_instance == g_madeByInstance) delete s_instance;
  g_madeByInstance = nullptr;
  s_instance = nullptr;
}

UtIcon UtIconFactory::getIcon(UtIconId id, uint16_t, uint16_t) {
  if (id != kIconNone) CDEBUG_STREAM(LEV_WARNING, kCategory, "Unknown icon id: " << static_cast<uint32_t>(id));
  return UtIcon();
}

}  // namespace UtObjPool
