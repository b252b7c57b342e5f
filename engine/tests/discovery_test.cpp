// Discovery across the veth pair: the listener thread broadcasts the announcement and a UDP
// socket in the headset namespace receives it on port 16008.

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine.h"
#include "support/announcement_decoder.h"
#include "support/headset_receiver.h"
#include "support/listen_thread_runner.h"
#include "support/netns.h"

namespace pontabo {
namespace {

using test::Clock;
using test::Datagram;
using test::Millis;
using test::millisBetween;

constexpr int32_t kTcp = 20330;
constexpr int32_t kUdp = 20331;
constexpr int32_t kBroadcast = 16008;

class DiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(test::insidePrivateNamespaces()) << "run under netns-run"; }

  // Starts the listener thread, then the engine, as the bridge does; returns the stamps'
  // clock read once engineStarted has been set.
  test::Stamp startEngineAndListener() {
    listener_.emplace();
    initEngine(kTcp, kUdp, kBroadcast, "Mac", "", 0);
    return test::realtimeNow();
  }

  // Every datagram that arrives within `span` from now, and those already waiting then.
  std::vector<Datagram> receiveFor(Millis span) {
    std::vector<Datagram> received = receiver_.receiveUntil(Clock::now() + span);
    while (std::optional<Datagram> d = receiver_.receive(Millis(0))) received.push_back(*d);
    return received;
  }

  test::Announcement nextAnnouncement(Millis timeout = Millis(5000)) {
    std::optional<Datagram> d = receiver_.receive(timeout);
    if (!d) {
      ADD_FAILURE() << "no announcement within " << timeout.count() << " ms";
      return {};
    }
    std::optional<test::Announcement> a = test::decodeAnnouncement(d->bytes);
    if (!a) ADD_FAILURE() << "malformed announcement of " << d->bytes.size() << " bytes";
    return a.value_or(test::Announcement{});
  }

  // A positive barrier for absence checks: a datagram of the test's own from the engine's
  // namespace to the headset's receiver.
  static inline const std::vector<uint8_t> kMarker = {'m', 'a', 'r', 'k'};
  static void sendMarker() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in headset{};
    headset.sin_family = AF_INET;
    headset.sin_port = htons(kBroadcast);
    inet_pton(AF_INET, test::kHeadsetAddress, &headset.sin_addr);
    EXPECT_EQ(::sendto(fd, kMarker.data(), kMarker.size(), 0,
                       reinterpret_cast<const sockaddr*>(&headset), sizeof headset),
              static_cast<ssize_t>(kMarker.size()));
    ::close(fd);
  }

  test::HeadsetReceiver receiver_;
  std::optional<test::ListenThreadRunner> listener_;
};

TEST_F(DiscoveryTest, HeadsetReceivesTheAnnouncementFieldByField) {
  startEngineAndListener();
  const std::optional<Datagram> d = receiver_.receive(Millis(5000));
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->source, "192.0.2.1:20331");
  const std::optional<test::Announcement> a = test::decodeAnnouncement(d->bytes);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->payloadMagic, 0x2C0D90EDu);
  EXPECT_EQ(a->version, 0x00100001);
  EXPECT_EQ(a->name, "Mac");
  EXPECT_EQ(a->password, "");
  EXPECT_EQ(a->deletable, 0);
  EXPECT_EQ(a->constant, 1);
  EXPECT_EQ(a->endpoints, std::vector<std::string>{"192.0.2.1:20330"});
}

// Arrivals are stamped by the kernel, so a late wake-up of the test cannot shorten a gap.
TEST_F(DiscoveryTest, FirstBroadcastAboutOneSecondAfterStartThenEveryTwoSeconds) {
  const test::Stamp started = startEngineAndListener();
  const std::optional<Datagram> first = receiver_.receive(Millis(5000));
  ASSERT_TRUE(first.has_value());
  const long long delay = millisBetween(started, first->arrival);
  EXPECT_GE(delay, 600);
  EXPECT_LE(delay, 2000);

  // Counted over a window: of the broadcasts nominally 2, 4 and 6 s after the first, the 4.7 s
  // that follow it hold exactly two.
  const std::vector<Datagram> later = receiveFor(Millis(5200));
  const long long inWindow = std::count_if(later.begin(), later.end(), [&](const Datagram& d) {
    return millisBetween(first->arrival, d.arrival) <= 4700;
  });
  EXPECT_EQ(inWindow, 2);
  test::Stamp previous = first->arrival;
  for (const Datagram& d : later) {
    EXPECT_GE(millisBetween(previous, d.arrival), 1950);
    previous = d.arrival;
  }
}

TEST_F(DiscoveryTest, SettingsChangesAppearInTheFollowingBroadcasts) {
  struct Step {
    const char* label;
    void (*change)();
    const char* name;
    const char* password;
    int32_t deletable;
  };
  const Step steps[] = {
      {"rename", [] { setSelfName("Studio"); }, "Studio", "", 0},
      {"password and deleting",
       [] {
         setPassword("4321");
         setDeletable(1);
       },
       "Studio", "4321", 1},
      {"empty name ignored, password cleared",
       [] {
         setSelfName("");
         setPassword("");
       },
       "Studio", "", 1},
  };
  startEngineAndListener();
  EXPECT_EQ(nextAnnouncement().name, "Mac");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    // Just after a broadcast: the next one leaves about two seconds from now.
    step.change();
    const test::Announcement a = nextAnnouncement();
    EXPECT_EQ(a.name, step.name);
    EXPECT_EQ(a.password, step.password);
    EXPECT_EQ(a.deletable, step.deletable);
  }
}

TEST_F(DiscoveryTest, TwoUdpSocketsSendEveryBroadcastTwice) {
  test::runIp("addr add 192.0.2.9/24 dev pontabo0");
  test::writeHosts("127.0.0.1 localhost\n192.0.2.1 pontabo-test\n192.0.2.9 pontabo-test\n");
  startEngineAndListener();
  std::vector<std::string> sources;
  {
    MutexLock lock(socketsMutex);
    ASSERT_EQ(udpSockets->size(), 2u);
    for (const ListenSocket& s : *udpSockets) {
      char ip[16] = {};
      inet_ntop(AF_INET, &s.address.sin_addr, ip, sizeof ip);
      sources.push_back(std::string(ip) + ":20331");
    }
  }
  ASSERT_NE(sources[0], sources[1]);

  // Two broadcasts, each one datagram per socket. The link may deliver the two of a broadcast
  // in either order, so each pair is compared as a set.
  std::vector<Datagram> received;
  for (int i = 0; i < 4; ++i) {
    std::optional<Datagram> d = receiver_.receive(Millis(5000));
    ASSERT_TRUE(d.has_value()) << "datagram " << i;
    received.push_back(std::move(*d));
  }
  const std::multiset<std::string> bothSources(sources.begin(), sources.end());
  for (size_t pair = 0; pair < 4; pair += 2) {
    SCOPED_TRACE(pair / 2);
    const Datagram& a = received[pair];
    const Datagram& b = received[pair + 1];
    EXPECT_EQ((std::multiset<std::string>{a.source, b.source}), bothSources);
    EXPECT_EQ(a.bytes, received[0].bytes);
    EXPECT_EQ(b.bytes, received[0].bytes);
    EXPECT_LE(std::abs(millisBetween(a.arrival, b.arrival)), 500);
  }
  EXPECT_GE(millisBetween(std::max(received[0].arrival, received[1].arrival),
                          std::min(received[2].arrival, received[3].arrival)),
            1500);
  const std::optional<test::Announcement> a = test::decodeAnnouncement(received[0].bytes);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->endpoints.size(), 2u);
}

TEST_F(DiscoveryTest, StopWhileWaitingForTheEngineSendsNothing) {
  // Sockets and ports as if the engine were up, but engineStarted stays false.
  tcpPort = kTcp;
  udpPort = kUdp;
  broadcastPort = kBroadcast;
  {
    MutexLock lock(socketsMutex);
    openSockets(resolverHostName(), SocketKind::Udp, kUdp, *udpSockets);
    ASSERT_EQ(udpSockets->size(), 1u);
  }
  listener_.emplace();
  ASSERT_TRUE(test::waitUntil([] { return listenThreadRunning.load() == 1; }, Millis(2000)));
  EXPECT_FALSE(receiver_.receive(Millis(1600)).has_value());
  EXPECT_LE(listener_->stop().count(), 1000);
  EXPECT_EQ(listenThreadRunning.load(), 0);
  // A datagram sent now is the first to arrive: nothing was on its way before it.
  sendMarker();
  const std::optional<Datagram> next = receiver_.receive(Millis(5000));
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->bytes, kMarker);
}

TEST_F(DiscoveryTest, NullFlagsReturnAtOnce) {
  runListenThread(nullptr, &listenThreadRunning);
  runListenThread(&stopFlag, nullptr);
  EXPECT_EQ(listenThreadRunning.load(), 0);
}

}  // namespace
}  // namespace pontabo
