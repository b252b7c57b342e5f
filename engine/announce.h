#pragma once

// The discovery announcement: one UDP datagram that tells headsets the Mac's name, the
// password, whether deleting is allowed and where its TCP listeners are.
//
//   frame    := magic:u32 length:i32 payload      (length = payload bytes; not scrambled)
//   magic    := 0x9AA7A114
//   payload  := 0x2C0D90ED:u32 version:i32 name:text password:text deletable:i32 1:i32
//               count:i32 endpoint*count          (scrambled, see below)
//   endpoint := address:u32 port:u16              (network byte order, as in sockaddr_in)
//
// Integers little-endian, texts as archive.h writes them. Payload byte i is XORed with
// byte i & 15 of kAnnounceScrambleTable; the headset undoes it with the same table.

#include <array>
#include <cstddef>
#include <cstdint>

#include "archive.h"
#include "locks.h"

namespace pontabo {

inline constexpr uint32_t kAnnounceFrameMagic = 0x9AA7A114;
inline constexpr uint32_t kAnnouncePayloadMagic = 0x2C0D90ED;

// The announcement scramble table. A fixed setting shared with the headset player: the
// player descrambles every announcement with its own copy of these 16 bytes, so this value
// must equal the player's table byte for byte. Change it only together with the player;
// with any other value no headset recognises the Mac.
inline constexpr std::array<uint8_t, 16> kAnnounceScrambleTable = {
    0x5A, 0x3C, 0x96, 0xE1, 0x27, 0x8B, 0x4D, 0xF0,
    0x6E, 0x19, 0xA3, 0xD5, 0x72, 0x0F, 0xC8, 0xB4,
};

// XORs byte i of `bytes` with table byte i & 15. Applying it twice gives the input back.
void scrambleAnnouncePayload(uint8_t* bytes, size_t count);

// Clears announceDirty, then writes the payload from the current settings and a copy of
// tcpListeners. A setting changed while this runs sets announceDirty again.
void writeAnnouncePayload(iStoreArc& arc) EXCLUDES(settingsMutex, socketsMutex);

// The whole announcement frame, payload scrambled.
v4MemWrite buildAnnouncePacket() EXCLUDES(settingsMutex, socketsMutex);

}  // namespace pontabo
