#pragma once

// The engine's interface: the functions that the bridge (engine/bridge) calls. All engine
// state is process-wide (engine_state.h); every function here takes the locks it needs and
// may be called from any thread, unless its comment says otherwise.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine_state.h"

namespace pontabo {

// ---- start-up and shutdown -------------------------------------------------------------

// Reads the kernel's host name and starts the engine with it, no password, deleting off.
// false when the host name cannot be read (nothing is initialised then) or when no TCP
// listener or no UDP socket could be opened (the engine counts as started anyway).
bool startEngine(int32_t tcpPort, int32_t udpPort, int32_t broadcastPort);
bool startEngineWithHostName(int32_t tcpPort, int32_t udpPort, int32_t broadcastPort,
                             const std::string& password, int32_t deletable);
bool initEngine(int32_t tcpPort, int32_t udpPort, int32_t broadcastPort, const std::string& name,
                const std::string& password, int32_t deletable);
// Tears the engine down. Only after every engine thread has cleared its running flag.
void shutdownEngine();

// ---- sockets and addresses -------------------------------------------------------------

enum class SocketKind { Tcp, Udp };
// Opens one socket of `kind` on `port` for each IPv4 address that `host` resolves to, or one
// on any address when none can be bound, and appends them to `list`.
void openSockets(const std::string& host, SocketKind kind, int32_t port,
                 std::vector<ListenSocket>& list) REQUIRES(socketsMutex);
// Closes every socket of `list` that is open and empties it.
void closeSockets(std::vector<ListenSocket>& list) REQUIRES(socketsMutex);
// The first IPv4 address of the host name other than "127.0.0.1", as dotted text, or "".
std::string getLocalIPv4();
// The host name for address resolution (gethostname), "" when it cannot be read.
std::string resolverHostName();

// Milliseconds of the monotonic clock, truncated to 32 bits; 0 when it cannot be read.
uint32_t monotonicMillis();

// ---- resource registry -----------------------------------------------------------------

inline constexpr uint32_t kNoResource = 0xFFFFFFFF;

uint32_t addFolderResource(const std::string& path);
uint32_t addUrlResource(const std::string& url);
void modifyUrlResource(uint32_t id, const std::string& url);
uint32_t addMediaServer(int32_t protocol, const std::string& name, const std::string& url,
                        int32_t port, const std::string& domain, const std::string& user,
                        const std::string& password);
void modifyMediaServer(uint32_t id, int32_t protocol, const std::string& name,
                       const std::string& url, int32_t port, const std::string& domain,
                       const std::string& user, const std::string& password);
void refreshFolderResource(uint32_t id);
void removeResource(uint32_t id);

// ---- settings and the event function ---------------------------------------------------

void setDeletable(int32_t value);
void setSelfName(const std::string& name);
void setPassword(const std::string& value);
bool isDeletable();
std::string getSelfName();
std::string getPassword();
// The only event: 1 = a headset removed the URL resource whose id is the value. Called on the
// receiver thread while resourcesMutex is held: it must not call back into the engine.
void setEngineCallback(EngineCallback callback);

}  // namespace pontabo
