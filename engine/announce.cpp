/*
 * Builds the announcement in two stages: the payload is written into its own archive and scrambled
 * there, then copied behind a plain header. Settings and listeners are first copied under their
 * separate locks, one after the other, so neither lock is held while bytes are written.
 */
#include "announce.h"

#include <string>
#include <vector>

#include "engine_state.h"
#include "records.h"

namespace pontabo {

namespace {

constexpr int32_t kAnnounceConstant = 1;

struct AnnouncedSettings {
  std::string name;
  std::string password;
  int32_t deletable = 0;
};

AnnouncedSettings readAnnouncedSettings() EXCLUDES(settingsMutex) {
  AnnouncedSettings settings;
  {
    MutexLock lock(settingsMutex);
    settings.name = *selfName;
    settings.password = *password;
  }
  // Read after the lock is released, so it may be newer than the name and password.
  settings.deletable = deletable.load(std::memory_order_acquire);
  return settings;
}

std::vector<ListenSocket> copyTcpListeners() EXCLUDES(socketsMutex) {
  MutexLock lock(socketsMutex);
  return *tcpListeners;
}

}  // namespace

void scrambleAnnouncePayload(uint8_t* bytes, size_t count) {
  // The table repeats every 16 bytes: byte 17 uses entry 17 & 15 = 1.
  for (size_t i = 0; i < count; ++i) bytes[i] ^= kAnnounceScrambleTable[i & 15];
}

void writeAnnouncePayload(iStoreArc& arc) {
  // Cleared before the settings are read (and synchronised with the setter that set it), so
  // a change made from here on leaves the flag set and leads to another rebuild.
  announceDirty.exchange(false, std::memory_order_acq_rel);
  AnnouncedSettings settings = readAnnouncedSettings();
  const std::vector<ListenSocket> listeners = copyTcpListeners();

  // Serialize takes non-const references because it also loads, so constants need local copies.
  uint32_t magic = kAnnouncePayloadMagic;
  int32_t version = kProtocolVersion;
  int32_t constant = kAnnounceConstant;
  // Taken from the same copy as the endpoints below, so the two agree even if the listeners change
  // meanwhile.
  auto count = static_cast<int32_t>(listeners.size());
  arc.Serialize(magic);
  arc.Serialize(version);
  transferString(arc, settings.name);
  transferString(arc, settings.password);
  arc.Serialize(settings.deletable);
  arc.Serialize(constant);
  arc.Serialize(count);
  for (const ListenSocket& listener : listeners) {
    uint32_t address = listener.address.sin_addr.s_addr;  // network byte order, kept as is
    uint16_t port = listener.address.sin_port;
    arc.Serialize(address);
    arc.Serialize(port);
  }
}

v4MemWrite buildAnnouncePacket() {
  v4MemWrite payload;
  writeAnnouncePayload(payload);
  std::vector<uint8_t> bytes = payload.takeBytes();
  scrambleAnnouncePayload(bytes.data(), bytes.size());

  v4MemWrite frame;
  uint32_t magic = kAnnounceFrameMagic;
  // A three-byte name, empty password and one listener give 4+4+11+8+4+4+4+6 = 45, making a
  // 53-byte frame.
  auto length = static_cast<int32_t>(bytes.size());
  frame.Serialize(magic);
  frame.Serialize(length);
  frame.SerializeBytes(bytes.data(), bytes.size());
  return frame;
}

}  // namespace pontabo
