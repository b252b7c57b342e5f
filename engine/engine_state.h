#pragma once

// The engine's process-wide state. Everything here exists from program load until the
// process is gone: containers are Immortal (never destroyed), so engine threads that still
// run while the process exits never see state torn down under them.
//
// Each guarded global names its mutex; the others say in one line why they need none.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "hashed_text.h"
#include "immortal.h"
#include "locks.h"
#include "records.h"

namespace pontabo {

using EngineCallback = std::function<void(int32_t event, int32_t value)>;

// Announced settings. The texts change under settingsMutex; the flag is one atomic word.
extern Immortal<std::string> selfName GUARDED_BY(settingsMutex);
extern Immortal<std::string> password GUARDED_BY(settingsMutex);
extern std::atomic<int32_t> deletable;

// Set by every settings change after the value is stored; cleared by the announcer.
extern std::atomic<bool> announceDirty;
// false: the catalogue thread must rebuild. Every registry change clears it.
extern bool catalogueUpToDate GUARDED_BY(resourcesMutex);

// Release/acquire flags of the thread protocol: whoever sees engineStarted set sees
// everything initEngine stored before it; whoever sees a running flag at 0 sees everything
// that thread did before clearing it.
extern std::atomic<bool> engineStarted;
extern std::atomic<uint8_t> stopFlag;
extern std::atomic<uint8_t> catalogueThreadRunning;
extern std::atomic<uint8_t> sendThreadRunning;
extern std::atomic<uint8_t> receiveThreadRunning;
extern std::atomic<uint8_t> readThreadRunning;
extern std::atomic<uint8_t> listenThreadRunning;

// Ports: written by initEngine before it sets engineStarted, read only after that.
extern int32_t tcpPort;
extern int32_t udpPort;
extern int32_t broadcastPort;

extern uint32_t nextResourceId GUARDED_BY(resourcesMutex);
extern Immortal<EngineCallback> engineCallback GUARDED_BY(resourcesMutex);

extern Immortal<std::vector<ListenSocket>> tcpListeners GUARDED_BY(socketsMutex);
extern Immortal<std::vector<ListenSocket>> udpSockets GUARDED_BY(socketsMutex);
extern Immortal<std::string> localIp GUARDED_BY(socketsMutex);
// Counts the listener's address checks, each counted at its end before socketsMutex is
// released; read only by tests, which step the checks one at a time.
extern std::atomic<uint64_t> addressChecksDone;

// The 32 catalogue extensions, sorted byte-wise. Published once as a whole by initEngine and
// never changed afterwards (a later initEngine publishes a new list and leaves the old one to
// readers that still hold it); null until then.
extern std::atomic<const std::vector<std::string>*> mediaExtensions;

extern Immortal<std::deque<Chunk*>> chunkPool GUARDED_BY(chunkPoolMutex);
// Chunks that exist now, pooled or held by a queue, the reader or the sender, and how many
// may exist at once (chunk_pool.h).
extern size_t chunksCreated GUARDED_BY(chunkPoolMutex);
extern size_t chunkLimit GUARDED_BY(chunkPoolMutex);
// How many chunks may wait in one transfer's queue; one word, changed only by tests.
extern std::atomic<size_t> queuedChunkLimit;
// Told of each chunk with data that the reader queues, in reading order; null unless a test
// sets it (tests look at the reader's order directly, whatever the sender's timing).
using ChunkQueuedHook = void (*)(uint64_t transferId, int64_t offset);
extern std::atomic<ChunkQueuedHook> chunkQueuedHook;
extern Immortal<std::vector<Device*>> devices GUARDED_BY(devicesMutex);
extern Immortal<std::vector<PendingConnection>> pendingConnections GUARDED_BY(pendingMutex);

extern Immortal<std::vector<FileFolderResource>> folderResources GUARDED_BY(resourcesMutex);
extern Immortal<std::vector<HttpResource>> urlResources GUARDED_BY(resourcesMutex);
extern Immortal<std::vector<MediaServerResource>> mediaServers GUARDED_BY(resourcesMutex);
extern Immortal<std::vector<std::string>> deletedPaths GUARDED_BY(resourcesMutex);
// The path ids of the files in deletedPaths: a file that requests name again and again is
// recorded once until the catalogue builder takes the paths over.
extern Immortal<std::unordered_set<uint32_t>> deletedPathIds GUARDED_BY(resourcesMutex);

extern Immortal<std::vector<uint8_t>> catalogueFrame GUARDED_BY(catalogueMutex);
extern Immortal<std::vector<uint8_t>> bannedNoticeFrame GUARDED_BY(catalogueMutex);

extern uint32_t nextPathId GUARDED_BY(pathIdsMutex);
// Looks texts up without making a std::string of them, and with a hash computed beforehand
// (HashedText, e.g. on the threads of a scan) without hashing under the lock.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return hashText(text); }
  size_t operator()(const HashedText& text) const { return text.hash; }
};
using PathIdMap = std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>>;
extern Immortal<PathIdMap> pathIds GUARDED_BY(pathIdsMutex);
// pathsById[id - 1] is the key of that id's entry in pathIds (entries are never removed, and
// the keys of an unordered_map do not move), so each path is held once.
extern Immortal<std::vector<const std::string*>> pathsById GUARDED_BY(pathIdsMutex);

// The size cache: by path id for paths that have one (every listed path), by path text for
// the others; an entry by id takes precedence. fileSizeById[id] is kNoCachedSize for an id
// without an entry (ids are dense, so a vector holds them without hashing).
inline constexpr int64_t kNoCachedSize = INT64_MIN;
extern Immortal<std::vector<int64_t>> fileSizeById GUARDED_BY(sizeCacheMutex);
extern Immortal<std::unordered_map<std::string, int64_t>> fileSizeCache GUARDED_BY(sizeCacheMutex);

}  // namespace pontabo
