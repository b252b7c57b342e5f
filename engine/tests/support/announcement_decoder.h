#pragma once

// The headset's side of the discovery announcement, written from the wire format alone (not
// with the engine's archive or its scramble table): check the frame, undo the scramble with
// the player's table, read the payload fields.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pontabo::test {

struct Announcement {
  uint32_t payloadMagic = 0;
  int32_t version = 0;
  std::string name;
  std::string password;
  int32_t deletable = 0;
  int32_t constant = 0;
  // "a.b.c.d:port", read as the headset does: address bytes first number first, then the
  // port's high byte and low byte.
  std::vector<std::string> endpoints;
};

// The descrambled payload of an announcement frame; nullopt when the frame magic is wrong or
// the length field does not match the datagram.
std::optional<std::vector<uint8_t>> announcementPayload(const std::vector<uint8_t>& frame);

// The payload's fields; nullopt when it is short or has bytes left over.
std::optional<Announcement> parseAnnouncePayload(const std::vector<uint8_t>& payload);

// Both of the above.
std::optional<Announcement> decodeAnnouncement(const std::vector<uint8_t>& frame);

}  // namespace pontabo::test
