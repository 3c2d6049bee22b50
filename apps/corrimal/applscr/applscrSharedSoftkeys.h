// The soft keys that the widget-built screens share by name: Home and Back, made for each pool and registered in its widget storage.
//
// The screens of the 2020 design (the debug-log page) find their Home and Back keys by name in
// the pool's widget storage while they are built; the application makes them first. Both wear
// the faces of the pool's own Home and Back keys. Home shows the Home screen; Back returns to
// the screen the page was opened from, or to Home when there is none. Main event thread only.
#pragma once

#include <memory>
#include <string>

class ObjectPool;

namespace UtObjPool {
class UtWidgetSoftkey;
}

// The keys of the current pool with their storage; the application's state holds them.
struct TApplscrSharedKeys;
struct TApplscrSharedKeysDeleter {
  void operator()(TApplscrSharedKeys* keys) const;
};
using TApplscrSharedKeysHolder = std::unique_ptr<TApplscrSharedKeys, TApplscrSharedKeysDeleter>;

constexpr const char* kApplscrSkHome = "skHome";
constexpr const char* kApplscrSkBack = "skBack";

// On a pool that is being built: the keys and the storage of an earlier pool go (its screens
// must be gone already), then this pool gets a widget storage holding "skHome" and "skBack".
// False, with nothing registered, when the pool is not being built or a key could not be made.
bool applscrRegisterSharedSoftkeys(ObjectPool& pool);
// The keys and their storage go (the program's stop).
void applscrReleaseSharedSoftkeys();
// The key registered under the name for that pool; null for another pool or another name (tests).
UtObjPool::UtWidgetSoftkey* applscrSharedSoftkey(const ObjectPool& pool, const std::string& name);
