// Start and tear-down of the engine.

#include <unistd.h>

#include "chunk_pool.h"
#include "device.h"
#include "engine.h"
#include "media_extensions.h"
#include "platform/host_name.h"
#include "retired_sockets.h"

namespace pontabo {

bool startEngine(int32_t tcp, int32_t udp, int32_t broadcast) {
  return startEngineWithHostName(tcp, udp, broadcast, "", 0);
}

bool startEngineWithHostName(int32_t tcp, int32_t udp, int32_t broadcast,
                             const std::string& initialPassword, int32_t initialDeletable) {
  const std::optional<std::string> hostName = platform::readKernelHostName();
  if (!hostName) return false;
  return initEngine(tcp, udp, broadcast, *hostName, initialPassword, initialDeletable);
}

// Takes one mutex at a time, each in its own block. The plain port variables have no lock and rely
// on the release store of engineStarted at the end, so whatever a thread may read after seeing
// that flag has to be stored above it.
bool initEngine(int32_t tcp, int32_t udp, int32_t broadcast, const std::string& name,
                const std::string& initialPassword, int32_t initialDeletable) {
  {
    MutexLock lock(settingsMutex);
    *selfName = name;
    *password = initialPassword;
  }
  deletable.store(initialDeletable, std::memory_order_release);
  {
    MutexLock lock(resourcesMutex);
    catalogueUpToDate = false;
  }
  tcpPort = tcp;
  udpPort = udp;
  broadcastPort = broadcast;

  const std::string host = resolverHostName();
  bool opened = false;
  {
    MutexLock lock(socketsMutex);
    openSockets(host, SocketKind::Tcp, tcpPort, *tcpListeners);
    openSockets(host, SocketKind::Udp, udpPort, *udpSockets);
    *localIp = getLocalIPv4();
    // One socket of each kind is enough, but both kinds are needed: two TCP listeners and no UDP
    // socket give false. The rest of the start runs either way.
    opened = !tcpListeners->empty() && !udpSockets->empty();
  }
  {
    MutexLock lock(resourcesMutex);
    // Sets aside capacity only; the lists stay empty and can still grow past 1000, at the price of
    // moving their elements.
    urlResources->reserve(1000);
    folderResources->reserve(1000);
  }
  {
    MutexLock lock(devicesMutex);
    devices->reserve(1000);
  }
  {
    MutexLock lock(pendingMutex);
    pendingConnections->reserve(1000);
  }

  auto* extensions = new std::vector<std::string>();
  extensions->reserve(1000);
  for (std::string& ext : mediaExtensionsInBuildOrder()) extensions->push_back(std::move(ext));
  // Must come before the list is published, since readers take no lock and would otherwise see it
  // half sorted.
  sortByteWise(*extensions);
  // Published whole; an earlier list stays valid for any thread that still reads it.
  mediaExtensions.store(extensions, std::memory_order_release);

  engineStarted.store(true, std::memory_order_release);
  return opened;
}

// Runs after every engine thread has cleared its running flag; the locks are taken only to
// keep the lock rules visible, nothing else contends for them.
void shutdownEngine() {
  engineStarted.store(false, std::memory_order_release);
  {
    MutexLock lock(devicesMutex);
    for (Device* device : *devices) {
      // Has to precede the delete: the destructor frees the transfers but does not close the
      // device's socket. Pins are not looked at, because no thread is left that could hold one.
      disconnectDevice(device, true);
      delete device;
    }
    devices->clear();
    // Hard disconnects close their sockets directly, so what remains here are descriptors retired
    // by earlier soft disconnects.
    closeAllRetiredSockets();
  }
  {
    MutexLock lock(pendingMutex);
    for (PendingConnection& pending : *pendingConnections) {
      if (pending.fd != -1) {
        ::close(pending.fd);
        // The entry stays in the list, so -1 marks it as closed; a second shutdown then cannot
        // close a number that has since been given to something else.
        pending.fd = -1;
      }
    }
  }
  {
    MutexLock lock(resourcesMutex);
    urlResources->clear();
    folderResources->clear();
    mediaServers->clear();
  }
  // Comes after the devices are gone, since the queues of their transfers can hold chunks.
  ChunkPool::freeAll();
  MutexLock lock(socketsMutex);
  closeSockets(*tcpListeners);
  closeSockets(*udpSockets);
  localIp->clear();
}

}  // namespace pontabo
