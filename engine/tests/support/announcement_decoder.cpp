/*
 * Takes a raw datagram apart in two stages. announcementPayload checks the eight-byte header and
 * XORs what follows with a repeating table; parseAnnouncePayload then walks the result field by
 * field through a cursor that refuses to read past the end. The first refused read ends the parse
 * with nullopt. The payload's own magic and version are handed back for the caller to judge.
 */
#include "announcement_decoder.h"

#include <cstring>

namespace pontabo::test {

namespace {

// The headset player's copy of the scramble table, kept apart from the engine's so that a
// changed byte on either side fails the tests.
constexpr uint8_t kPlayerScrambleTable[16] = {0x5A, 0x3C, 0x96, 0xE1, 0x27, 0x8B, 0x4D, 0xF0,
                                              0x6E, 0x19, 0xA3, 0xD5, 0x72, 0x0F, 0xC8, 0xB4};

// Keeps a reference, so the vector must outlive the cursor.
class Cursor {
 public:
  explicit Cursor(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  bool take(size_t n, const uint8_t** out) {
    // at_ stays within the size, so the subtraction cannot go below zero, whereas at_ + n could
    // wrap for a huge length read from the wire.
    if (bytes_.size() - at_ < n) return false;
    *out = bytes_.data() + at_;
    at_ += n;
    return true;
  }
  // Little-endian unsigned integer of n bytes.
  bool little(size_t n, uint64_t* value) {
    const uint8_t* p = nullptr;
    if (!take(n, &p)) return false;
    *value = 0;
    // Starts at the last byte, the most significant: 10 01 00 00 becomes 0x110, which is 272.
    for (size_t i = n; i > 0; --i) *value = (*value << 8) | p[i - 1];
    return true;
  }
  bool i32(int32_t* value) {
    uint64_t v = 0;
    if (!little(4, &v)) return false;
    *value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
  }
  bool text(std::string* value) {
    uint64_t length = 0;
    const uint8_t* p = nullptr;
    if (!little(8, &length) || !take(length, &p)) return false;
    value->assign(reinterpret_cast<const char*>(p), length);
    return true;
  }
  bool atEnd() const { return at_ == bytes_.size(); }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

}  // namespace

std::optional<std::vector<uint8_t>> announcementPayload(const std::vector<uint8_t>& frame) {
  static constexpr uint8_t kMagic[] = {0x14, 0xA1, 0xA7, 0x9A};
  // The size test must come first: memcmp needs four bytes, and the two header reads below ignore
  // their results because eight are known to be there.
  if (frame.size() < 8 || std::memcmp(frame.data(), kMagic, 4) != 0) return std::nullopt;
  Cursor header(frame);
  uint64_t magic = 0;
  int32_t length = 0;
  header.little(4, &magic);
  header.i32(&length);
  // A negative length would turn into a huge size_t, so it is refused before the cast. A 20-byte
  // frame must say 12.
  if (length < 0 || static_cast<size_t>(length) != frame.size() - 8) return std::nullopt;
  std::vector<uint8_t> payload(frame.begin() + 8, frame.end());
  // The table index counts from the start of the payload, not of the frame.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] ^= kPlayerScrambleTable[i % 16];
  return payload;
}

std::optional<Announcement> parseAnnouncePayload(const std::vector<uint8_t>& payload) {
  Cursor in(payload);
  Announcement a;
  uint64_t magic = 0;
  int32_t count = 0;
  if (!in.little(4, &magic) || !in.i32(&a.version) || !in.text(&a.name) ||
      !in.text(&a.password) || !in.i32(&a.deletable) || !in.i32(&a.constant) ||
      !in.i32(&count) || count < 0) {
    return std::nullopt;
  }
  a.payloadMagic = static_cast<uint32_t>(magic);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* p = nullptr;
    if (!in.take(6, &p)) return std::nullopt;
    // The port is high byte first, unlike the little-endian integers: 62 and 136 give 62 * 256 +
    // 136 = 16008.
    a.endpoints.push_back(std::to_string(p[0]) + "." + std::to_string(p[1]) + "." +
                          std::to_string(p[2]) + "." + std::to_string(p[3]) + ":" +
                          std::to_string(p[4] * 256 + p[5]));
  }
  if (!in.atEnd()) return std::nullopt;
  return a;
}

std::optional<Announcement> decodeAnnouncement(const std::vector<uint8_t>& frame) {
  const std::optional<std::vector<uint8_t>> payload = announcementPayload(frame);
  if (!payload) return std::nullopt;
  return parseAnnouncePayload(*payload);
}

}  // namespace pontabo::test
