// The object pool's change-event traffic: dispatch to objects, follow-up events, locking and notifications.
#include <new>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

bool ObjectPool::PostEvent(uint32_t code, uint16_t objectId, uint32_t objectType) {
  std::unique_ptr<TIsoEventBase> event(new (std::nothrow) TIsoEventBase(code, objectId, objectType));
  if (!event) return false;
  mFollowUps.push_back(std::move(event));
  return true;
}

bool ObjectPool::PostNotification(uint32_t code, uint16_t objectId) {
  std::unique_ptr<TIsoEventBase> event(new (std::nothrow) TIsoEventBase(code, objectId, kIsoAnyType));
  if (!event) return false;
  if (mNotifications.size() >= kNotificationLimit) {
    if (!mDroppingNotifications)
      CDEBUG_LOGF(LEV_WARNING, "cObjPool", "Notification queue full (%u): the oldest are dropped",
                  static_cast<unsigned>(kNotificationLimit));
    mDroppingNotifications = true;
    mNotifications.pop_front();
  }
  mNotifications.push_back(std::move(event));
  return true;
}

TIsoEventBase* ObjectPool::GetNotification() {
  if (mNotifications.empty()) return nullptr;
  TIsoEventBase* event = mNotifications.front().release();
  mNotifications.pop_front();
  mDroppingNotifications = false;
  return event;
}

void ObjectPool::dispatch(TIsoEventBase& event) {
  isobaseObj* target = GetObject(event.GetTargetId(), event.GetTargetType());
  if (target == nullptr) return;
  ++mEventDepth;
  target->eventHandler(event, mEventDepth);
  --mEventDepth;
}

void ObjectPool::drainFollowUps() {
  while (mEventDepth == 0 && !mFollowUps.empty()) {
    std::unique_ptr<TIsoEventBase> event = std::move(mFollowUps.front());
    mFollowUps.pop_front();
    dispatch(*event);
  }
}

void ObjectPool::HandleEvent(TIsoEventBase& event) {
  if (mEventLock > 0) {
    std::unique_ptr<TIsoEventBase> copy(TIsoEventBase::Clone(&event));
    if (copy) mDeferred.push_back(std::move(copy));
    return;
  }
  dispatch(event);
  drainFollowUps();
}

void ObjectPool::UnlockEvents() {
  if (mEventLock == 0) return;
  if (--mEventLock > 0) return;
  while (mEventLock == 0 && !mDeferred.empty()) {
    std::unique_ptr<TIsoEventBase> event = std::move(mDeferred.front());
    mDeferred.pop_front();
    HandleEvent(*event);
  }
}
