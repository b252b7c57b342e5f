// The announcement payload and frame, byte for byte, from settings and listener records set
// by the test (no socket is opened: the records are written into tcpListeners directly).

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "announce.h"
#include "engine.h"
#include "support/announcement_decoder.h"

namespace pontabo {
namespace {

ListenSocket listenerAt(const char* ip, uint16_t port) {
  ListenSocket s;
  s.descriptor = 3;  // never used: the payload only copies the address
  s.address.sin_family = AF_INET;
  s.address.sin_port = htons(port);
  inet_pton(AF_INET, ip, &s.address.sin_addr);
  return s;
}

struct PayloadCase {
  const char* label;
  std::string name;
  std::string password;
  int32_t deletable;
  std::vector<ListenSocket> listeners;
  std::vector<std::string> endpoints;
  std::vector<uint8_t> exactPayload;  // before scrambling; empty: fields checked only
};

std::vector<PayloadCase> payloadCases() {
  return {
      {"three-letter name, one listener",
       "Mac",
       "",
       0,
       {listenerAt("192.168.1.20", 20330)},
       {"192.168.1.20:20330"},
       {0xED, 0x90, 0x0D, 0x2C, 0x01, 0x00, 0x10, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x4D, 0x61, 0x63, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0xC0, 0xA8, 0x01, 0x14, 0x4F, 0x6A}},
      {"listener on any address, password, deleting allowed",
       "Studio Mac",
       "s3cret",
       1,
       {listenerAt("0.0.0.0", 20330)},
       {"0.0.0.0:20330"},
       {}},
      {"two listeners in list order",
       "Mac",
       "",
       0,
       {listenerAt("192.0.2.1", 20330), listenerAt("10.1.2.3", 1025)},
       {"192.0.2.1:20330", "10.1.2.3:1025"},
       {}},
      {"no listener", "Mac", "", 0, {}, {}, {}},
      {"UTF-8 name", "M\xC3\xA4" "c \xE2\x9C\x93", "", 0, {listenerAt("192.0.2.1", 20330)},
       {"192.0.2.1:20330"}, {}},
  };
}

void applySettings(const PayloadCase& c) {
  setSelfName(c.name);
  setPassword(c.password);
  setDeletable(c.deletable);
  MutexLock lock(socketsMutex);
  *tcpListeners = c.listeners;
}

TEST(AnnounceTest, PayloadAndFrameCarryTheSettingsAndListeners) {
  for (const PayloadCase& c : payloadCases()) {
    SCOPED_TRACE(c.label);
    applySettings(c);
    announceDirty.store(true);

    v4MemWrite payloadArc;
    writeAnnouncePayload(payloadArc);
    EXPECT_FALSE(announceDirty.load());
    const std::vector<uint8_t>& payload = payloadArc.bytes();
    if (!c.exactPayload.empty()) {
      EXPECT_EQ(payload, c.exactPayload);
    }

    const std::optional<test::Announcement> fields = test::parseAnnouncePayload(payload);
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->payloadMagic, 0x2C0D90EDu);
    EXPECT_EQ(fields->version, 0x00100001);
    EXPECT_EQ(fields->name, c.name);
    EXPECT_EQ(fields->password, c.password);
    EXPECT_EQ(fields->deletable, c.deletable);
    EXPECT_EQ(fields->constant, 1);
    EXPECT_EQ(fields->endpoints, c.endpoints);

    // The frame: magic and length in the clear, then the payload scrambled.
    const std::vector<uint8_t> frame = buildAnnouncePacket().bytes();
    ASSERT_EQ(frame.size(), 8 + payload.size());
    const auto length = static_cast<uint32_t>(payload.size());
    const std::vector<uint8_t> header = {0x14,
                                         0xA1,
                                         0xA7,
                                         0x9A,
                                         static_cast<uint8_t>(length),
                                         static_cast<uint8_t>(length >> 8),
                                         static_cast<uint8_t>(length >> 16),
                                         static_cast<uint8_t>(length >> 24)};
    EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 8), header);
    EXPECT_EQ(test::announcementPayload(frame), payload);  // descrambled with the player's table
  }
}

// The whole datagram for one fixed set of settings, written out byte by byte: frame magic and
// length in the clear, then the 49 payload bytes XORed with the headset player's table
// 5A 3C 96 E1 27 8B 4D F0 6E 19 A3 D5 72 0F C8 B4. Before the scramble the payload is
// ED 90 0D 2C | 01 00 10 00 | 3:u64 "Mac" | 4:u64 "4321" | 1:i32 | 1:i32 | 1:i32 |
// C0 A8 01 14 4F 6A (192.168.1.20, port 20330 high byte first).
TEST(AnnounceTest, WholeFrameForFixedSettingsIsPinnedByteForByte) {
  setSelfName("Mac");
  setPassword("4321");
  setDeletable(1);
  {
    MutexLock lock(socketsMutex);
    *tcpListeners = {listenerAt("192.168.1.20", 20330)};
  }
  const std::vector<uint8_t> expected = {
      0x14, 0xA1, 0xA7, 0x9A, 0x31, 0x00, 0x00, 0x00, 0xB7, 0xAC, 0x9B, 0xCD,
      0x26, 0x8B, 0x5D, 0xF0, 0x6D, 0x19, 0xA3, 0xD5, 0x72, 0x0F, 0xC8, 0xB4,
      0x17, 0x5D, 0xF5, 0xE5, 0x27, 0x8B, 0x4D, 0xF0, 0x6E, 0x19, 0xA3, 0xE1,
      0x41, 0x3D, 0xF9, 0xB5, 0x5A, 0x3C, 0x96, 0xE0, 0x27, 0x8B, 0x4D, 0xF1,
      0x6E, 0x19, 0xA3, 0x15, 0xDA, 0x0E, 0xDC, 0xFB, 0x30,
  };
  EXPECT_EQ(buildAnnouncePacket().bytes(), expected);
}

TEST(AnnounceTest, LongNameAndPasswordAreCutTo16384Bytes) {
  setSelfName(std::string(20000, 'n'));
  setPassword(std::string(17000, 'p'));
  const std::optional<test::Announcement> a = test::decodeAnnouncement(buildAnnouncePacket().bytes());
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->name, std::string(16384, 'n'));
  EXPECT_EQ(a->password, std::string(16384, 'p'));
}

}  // namespace
}  // namespace pontabo
