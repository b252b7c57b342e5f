#pragma once

// The engine's mutexes and the order in which they nest.
//
// Order (never the other way round): pendingMutex, then devicesMutex, then resourcesMutex,
// pathIdsMutex or one transfer's own mutex, then chunkPoolMutex. socketsMutex,
// catalogueMutex, sizeCacheMutex and settingsMutex are taken alone;
// listedFilesMutex is a leaf that may be taken inside devicesMutex or resourcesMutex.
//
// Mutexes are never destroyed (see immortal.h), so a thread that still runs while the
// process exits can keep taking them.

#include "mutex.h"

namespace pontabo {

extern Mutex pendingMutex;
extern Mutex devicesMutex ACQUIRED_AFTER(pendingMutex);
extern Mutex resourcesMutex ACQUIRED_AFTER(devicesMutex);
extern Mutex pathIdsMutex ACQUIRED_AFTER(devicesMutex);
extern Mutex chunkPoolMutex ACQUIRED_AFTER(devicesMutex, resourcesMutex, pathIdsMutex);
extern Mutex socketsMutex;
extern Mutex catalogueMutex;
extern Mutex sizeCacheMutex;
// Guards the files the published catalogue lists (listed_files.h); a leaf, taken last.
extern Mutex listedFilesMutex ACQUIRED_AFTER(devicesMutex, resourcesMutex);
// Guards the announced texts (selfName, password); taken alone, held only while one of them
// is copied or stored.
extern Mutex settingsMutex;

}  // namespace pontabo
