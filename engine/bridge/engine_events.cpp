// The handler is held through a shared pointer guarded by handlerMutex, a leaf lock: it is
// held only to copy or swap the pointer, never while the handler runs and never while the
// caller takes another lock. forwardEngineEvent, which runs with resourcesMutex held,
// therefore only ever waits for a pointer copy or swap, and setSwCB on
// the application's thread never waits for a handler that is running: the running delivery
// keeps its own reference to the old handler, which goes away when the delivery ends.

#include "engine_events.h"

#include <memory>
#include <utility>

#include "immortal.h"
#include "locks.h"

namespace pontabo::bridge {

namespace {

Mutex handlerMutex ACQUIRED_AFTER(devicesMutex, resourcesMutex);
// Immortal: an event may still be delivered while the process exits.
Immortal<std::shared_ptr<const EventHandler>> handler GUARDED_BY(handlerMutex);

}  // namespace

void setEventHandler(EventHandler newHandler) {
  std::shared_ptr<const EventHandler> next;
  if (newHandler) next = std::make_shared<const EventHandler>(std::move(newHandler));
  {
    MutexLock lock(handlerMutex);
    handler->swap(next);
  }
  // `next` now holds the previous handler; it is released here, outside the lock.
}

void forwardEngineEvent(int32_t event, int32_t value) {
  std::shared_ptr<const EventHandler> current;
  {
    MutexLock lock(handlerMutex);
    current = *handler;
  }
  if (current) (*current)(event, value);
}

}  // namespace pontabo::bridge
