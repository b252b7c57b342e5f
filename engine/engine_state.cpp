/*
 * Defines the engine's shared globals with the values they have before initEngine runs: running
 * flags are down, containers are empty and published pointers are null. initEngine then fills in
 * the settings, ports, sockets and extension list and raises engineStarted last, while
 * shutdownEngine lowers that flag first and empties the device, resource and socket lists.
 */
#include "engine_state.h"

namespace pontabo {

Mutex pendingMutex;
Mutex devicesMutex;
Mutex resourcesMutex;
Mutex pathIdsMutex;
Mutex chunkPoolMutex;
Mutex socketsMutex;
Mutex catalogueMutex;
Mutex sizeCacheMutex;
Mutex settingsMutex;
Mutex listedFilesMutex;

Immortal<std::string> selfName;
Immortal<std::string> password;
std::atomic<int32_t> deletable{0};

std::atomic<bool> announceDirty{false};
// Starts as false so that the catalogue thread finds a build to do even if no resource has changed
// yet.
bool catalogueUpToDate = false;

std::atomic<bool> engineStarted{false};
std::atomic<uint8_t> stopFlag{0};
std::atomic<uint8_t> catalogueThreadRunning{0};
std::atomic<uint8_t> sendThreadRunning{0};
std::atomic<uint8_t> receiveThreadRunning{0};
std::atomic<uint8_t> readThreadRunning{0};
std::atomic<uint8_t> listenThreadRunning{0};

int32_t tcpPort = 0;
int32_t udpPort = 0;
int32_t broadcastPort = 0;

uint32_t nextResourceId = 0;
// Holds an empty std::function until a callback is set; calling an empty one throws
// std::bad_function_call, so test it before the call.
Immortal<EngineCallback> engineCallback;

Immortal<std::vector<ListenSocket>> tcpListeners;
Immortal<std::vector<ListenSocket>> udpSockets;
Immortal<std::string> localIp;
std::atomic<uint64_t> addressChecksDone{0};

std::atomic<const std::vector<std::string>*> mediaExtensions{nullptr};

Immortal<std::deque<Chunk*>> chunkPool;
size_t chunksCreated = 0;
size_t chunkLimit = kMaxChunks;
std::atomic<size_t> queuedChunkLimit{kMaxQueuedChunksPerTransfer};
std::atomic<ChunkQueuedHook> chunkQueuedHook{nullptr};
Immortal<std::vector<Device*>> devices;
Immortal<std::vector<PendingConnection>> pendingConnections;

Immortal<std::vector<FileFolderResource>> folderResources;
Immortal<std::vector<HttpResource>> urlResources;
Immortal<std::vector<MediaServerResource>> mediaServers;
Immortal<std::vector<std::string>> deletedPaths;
Immortal<std::unordered_set<uint32_t>> deletedPathIds;

Immortal<std::vector<uint8_t>> catalogueFrame;
Immortal<std::vector<uint8_t>> bannedNoticeFrame;

// The first path gets id 1, not 0, which the pathsById[id - 1] lookup depends on.
uint32_t nextPathId = 0;
Immortal<PathIdMap> pathIds;
Immortal<std::vector<const std::string*>> pathsById;

// Indexed by the id itself, unlike pathsById: for path id 1 the size is in slot 1, but the path is
// in slot 0.
Immortal<std::vector<int64_t>> fileSizeById;
Immortal<std::unordered_map<std::string, int64_t>> fileSizeCache;

}  // namespace pontabo
