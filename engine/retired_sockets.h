#pragma once

// Ending a headset's connection without ever closing a descriptor that another thread may
// still use. The sender and the receiver read a device's socket number under devicesMutex
// and then send or receive on it without the lock; were the number closed meanwhile, a
// connection accepted later could get it and receive another headset's bytes. So a
// connection that ends is shut down at once (its peer sees the end, and a send or receive
// still under way on it fails at once) and its descriptor is closed only once the sender and
// the receiver have each begun a new pass since: neither holds a number from before then.

#include "locks.h"

namespace pontabo {

// Shuts the connection down and keeps its descriptor until no thread can hold its number.
void retireSocket(int fd) REQUIRES(devicesMutex);

// The sender and the receiver call these at the start of each pass, while they hold no
// device's socket number; each also closes what has become safe to close.
void senderPassBegins() REQUIRES(devicesMutex);
void receiverPassBegins() REQUIRES(devicesMutex);

// Closes every retired descriptor. Only at shutdown, when no engine thread runs.
void closeAllRetiredSockets() REQUIRES(devicesMutex);

}  // namespace pontabo
