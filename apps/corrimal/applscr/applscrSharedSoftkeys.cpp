// The shared Home and Back soft keys of each pool: made in the pool's look, registered by name and acted on when released.
#include "apps/corrimal/applscr/applscrSharedSoftkeys.h"

#include <memory>

#include "apps/corrimal/applscr/applscrState.h"
#include "base/src/debuglog/cdebug.h"
#include "base/src/sigslot/libbaseSignal.h"
#include "protocol/ISO11783/UtWidget/src/softkey/UtWidgetCustomSoftkey.h"
#include "protocol/ISO11783/UtWidget/src/storage/UtWidgetStorage.h"
#include "protocol/ISO11783/base/src/vt/isoVtCmd.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {

using UtObjPool::UtWidgetSoftkey;

const char* const kCategory = "cApplScr";
const char* const kMask = "ApplScr";
constexpr uint16_t kHomeScreen = 1002;
// The pool's own keys, whose faces (the symbols placed at finalisation) the shared keys wear,
// and their key codes.
constexpr uint16_t kPoolHomeKey = 5007, kPoolBackKey = 5015;
constexpr uint8_t kHomeKeyCode = 8, kBackKeyCode = 16;

void goHome() { commandChangeActiveMask(kHomeScreen); }

void goBack() {
  // Back to the screen the page was opened from; a page opened with nothing before it goes Home.
  const uint16_t from = commandGetActiveMask();
  if (!commandShowPreviousMask() && commandGetActiveMask() == from) goHome();
}

// The pool key's pictures and other children, at their places, on the new key as well: the
// objects are shared, nothing is drawn twice.
void dress(ObjectPool& pool, uint16_t keyId, uint16_t poolKeyId) {
  const auto* face = dynamic_cast<const isobaseChild*>(isoobjGetObject(&pool, poolKeyId, kIsoAnyType));
  if (face == nullptr) {
    CDEBUG_STREAM(LEV_WARNING, kCategory, "No key " << poolKeyId << " to take the shared key's face from");
    return;
  }
  for (uint32_t i = 0; i < face->GetChildCount(); ++i) {
    TIsoPos at;
    const uint16_t child = face->GetChildAt(i, &at);
    if (child != kIsoNoObject) isoobjAddChild(&pool, keyId, child, at.x, at.y, kIsoNoObject);
  }
}

}  // namespace

struct TApplscrSharedKeys {
  TApplscrSharedKeys(ObjectPool& p)
      : pool(&p),
        storage(p),
        home(p, kMask, kApplscrSkHome, kHomeKeyCode),
        back(p, kMask, kApplscrSkBack, kBackKeyCode),
        homeReleased([] { goHome(); }),
        backReleased([] { goBack(); }) {
    home.released.connect(&homeReleased);
    back.released.connect(&backReleased);
  }

  const ObjectPool* pool;
  UtObjPool::UtWidgetStorage storage;  // declared first: it goes after the keys it names
  UtWidgetSoftkey home;
  UtWidgetSoftkey back;
  libbase::Slot<> homeReleased;
  libbase::Slot<> backReleased;
};

void TApplscrSharedKeysDeleter::operator()(TApplscrSharedKeys* keys) const { delete keys; }

namespace {

// The keys leave the command forwarder when they go, at the latest with the application's state,
// which is made after the forwarder.
TApplscrSharedKeysHolder& held() { return applscrState().sharedKeys; }

}  // namespace

bool applscrRegisterSharedSoftkeys(ObjectPool& pool) {
  TApplscrSharedKeysHolder& keys = held();
  keys.reset();
  if (!pool.isState(ObjectPool::kStateBuilding)) return false;
  TApplscrSharedKeysHolder made(new TApplscrSharedKeys(pool));
  if (made->home.getKeyId() == kIsoNoObject || made->back.getKeyId() == kIsoNoObject) {
    CDEBUG_LOG(LEV_WARNING, kCategory, "The shared Home and Back keys could not be made");
    return false;
  }
  dress(pool, made->home.getKeyId(), kPoolHomeKey);
  dress(pool, made->back.getKeyId(), kPoolBackKey);
  const bool registered = made->storage.registerWidget(kApplscrSkHome, &made->home) &&
                          made->storage.registerWidget(kApplscrSkBack, &made->back);
  keys = std::move(made);
  return registered;
}

void applscrReleaseSharedSoftkeys() { held().reset(); }

UtWidgetSoftkey* applscrSharedSoftkey(const ObjectPool& pool, const std::string& name) {
  TApplscrSharedKeys* keys = held().get();
  if (keys == nullptr || keys->pool != &pool) return nullptr;
  if (name == kApplscrSkHome) return &keys->home;
  if (name == kApplscrSkBack) return &keys->back;
  return nullptr;
}
