#pragma once

// How long a headset's connection may go without progress before the engine gives it up. The
// hello time-out is one word that the receiver reads; the default holds, tests lower it.

#include <atomic>
#include <cstdint>

namespace pontabo {

// A connected headset whose send queue does not go down for this long while the engine has
// bytes for it takes nothing at all and is dropped; one that takes bytes slowly stays.
inline constexpr uint32_t kStalledPeerLimitMs = 2000;

// An accepted connection that has not said hello within this time is closed, so that idle
// connections cannot fill the descriptor table.
inline constexpr uint32_t kHelloTimeoutMs = 10000;
inline std::atomic<uint32_t> helloTimeoutMs{kHelloTimeoutMs};

}  // namespace pontabo
