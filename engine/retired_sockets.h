#pragma once

// Ending a headset's connection without ever closing a descriptor that another thread may
// still use. The sender and the receiver read a device's socket number under devicesMutex
// and then send or receive on it without the lock; were the number closed meanwhile, a
// connection accepted later could get it and receive another headset's bytes. So a
// connection that ends is shut down at once (its peer sees the end, and a send or receive
// still under way on it fails at once), and its descriptor is closed as soon as neither
// thread holds it. Each of the two holds the sockets that the registry listed when its
// current pass began, and uses no others: a thread that stays long in one pass keeps only
// those few open, and every connection that begins and ends meanwhile is closed at once.

#include "locks.h"

namespace pontabo {

// Shuts the connection down and closes its descriptor once no thread holds it.
void retireSocket(int fd) REQUIRES(devicesMutex);

// The sender and the receiver call these at the start of each pass: the thread lets go of
// the sockets of its last pass (closing those retired meanwhile that the other thread does
// not hold) and holds the sockets the registry lists now.
void senderPassBegins() REQUIRES(devicesMutex);
void receiverPassBegins() REQUIRES(devicesMutex);

// Closes every retired descriptor. Only at shutdown, when no engine thread runs.
void closeAllRetiredSockets() REQUIRES(devicesMutex);

}  // namespace pontabo
