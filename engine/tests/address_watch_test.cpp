// The listener's address watch, driven for real: the test adds addresses to the engine's
// namespace and rewrites /etc/hosts so that the host name resolves to another address.
//
// Most cases run the checks one at a time (AddressCheckGate), so that they can say exactly
// how many checks saw the new address; one case lets the thread run freely.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "support/announcement_decoder.h"
#include "support/headset_receiver.h"
#include "support/listen_thread_runner.h"
#include "support/netns.h"

namespace pontabo {
namespace {

using test::addressText;

using test::Clock;
using test::Millis;

constexpr const char* kOriginal = "192.0.2.1";
constexpr const char* kMoved = "192.0.2.9";
constexpr const char* kMovedAgain = "192.0.2.10";

std::string hostsFor(const char* address) {
  return std::string("127.0.0.1 localhost\n") + address + " pontabo-test\n";
}

// What the address watch may change: localIp and the sockets, each socket identified by its
// inode so that a new socket that got an old descriptor number still counts as new.
struct SocketState {
  std::string localIp;
  std::vector<std::string> tcp;
  std::vector<std::string> udp;
  std::vector<ino_t> inodes;
  bool operator==(const SocketState&) const = default;
};

void PrintTo(const SocketState& s, std::ostream* out) {
  *out << "localIp " << s.localIp << ", tcp";
  for (const std::string& a : s.tcp) *out << " " << a;
  *out << ", udp";
  for (const std::string& a : s.udp) *out << " " << a;
  *out << ", " << s.inodes.size() << " sockets";
}

SocketState readSocketState() REQUIRES(socketsMutex) {
  SocketState s;
  s.localIp = *localIp;
  for (const std::vector<ListenSocket>* list : {&*tcpListeners, &*udpSockets}) {
    for (const ListenSocket& socket : *list) {
      (list == &*tcpListeners ? s.tcp : s.udp).push_back(addressText(socket.address));
      struct stat info {};
      s.inodes.push_back(fstat(socket.descriptor, &info) == 0 ? info.st_ino : 0);
    }
  }
  return s;
}

SocketState currentSocketState() {
  MutexLock lock(socketsMutex);
  return readSocketState();
}

bool sharesASocket(const SocketState& a, const SocketState& b) {
  for (ino_t inode : a.inodes) {
    if (std::find(b.inodes.begin(), b.inodes.end(), inode) != b.inodes.end()) return true;
  }
  return false;
}

// Every read of /etc/hosts by the resolver, seen through inotify.
class HostsReads {
 public:
  HostsReads() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) inotify_add_watch(fd_, "/etc/hosts", IN_CLOSE_NOWRITE);
  }
  ~HostsReads() { close(fd_); }
  HostsReads(const HostsReads&) = delete;
  HostsReads& operator=(const HostsReads&) = delete;

  // Reads seen until now (and forgets them).
  int take() {
    int reads = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & IN_CLOSE_NOWRITE) ++reads;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return reads;
  }
 private:
  int fd_;
};

// Lets the listener run its address checks one at a time. Every check runs under
// socketsMutex and counts itself (addressChecksDone) before it releases it; while the gate is
// closed the test holds that mutex, so the next check waits for it. step() releases it until
// the count moves, then takes it back at once, and fails unless exactly one check ran: the
// next check can start only more than 200 ms after the last one ended.
// (The locking spans calls, which the analysis cannot follow; it is checked at run time by
// the checks' own locking.)
class AddressCheckGate {
 public:
  AddressCheckGate() NO_THREAD_SAFETY_ANALYSIS {
    socketsMutex.lock();
    counted_ = addressChecksDone.load(std::memory_order_acquire);
  }
  ~AddressCheckGate() NO_THREAD_SAFETY_ANALYSIS {
    if (closed_) socketsMutex.unlock();
  }
  AddressCheckGate(const AddressCheckGate&) = delete;
  AddressCheckGate& operator=(const AddressCheckGate&) = delete;

  // One address check; false when none ran within 10 s or when more than one ran.
  bool step() NO_THREAD_SAFETY_ANALYSIS {
    socketsMutex.unlock();
    const Clock::time_point deadline = Clock::now() + Millis(10000);
    while (addressChecksDone.load(std::memory_order_acquire) == counted_ &&
           Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    socketsMutex.lock();
    const uint64_t now = addressChecksDone.load(std::memory_order_acquire);
    const uint64_t ran = now - counted_;
    counted_ = now;
    EXPECT_EQ(ran, 1u) << "address checks in one step";
    return ran == 1;
  }
  SocketState state() NO_THREAD_SAFETY_ANALYSIS { return readSocketState(); }
  void open() NO_THREAD_SAFETY_ANALYSIS {
    socketsMutex.unlock();
    closed_ = false;
  }

 private:
  uint64_t counted_ = 0;
  bool closed_ = true;
};

class AddressWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::insidePrivateNamespaces()) << "run under netns-run";
    test::runIp(std::string("addr add ") + kMoved + "/24 dev pontabo0");
    test::runIp(std::string("addr add ") + kMovedAgain + "/24 dev pontabo0");
    test::writeHosts(hostsFor(kOriginal));
    // The checks must see the private /etc/hosts.
    HostsReads reads;
    ASSERT_EQ(getLocalIPv4(), kOriginal);
    ASSERT_GE(reads.take(), 1) << "the resolver does not read /etc/hosts";
  }

  void start() {
    listener_.emplace();
    initEngine(20330, 20331, 16008, "Mac", "", 0);
  }

  // The next announcement, with the address it came from.
  std::pair<std::string, test::Announcement> nextAnnouncement() {
    std::optional<test::Datagram> d = receiver_.receive(Millis(5000));
    if (!d) {
      ADD_FAILURE() << "no announcement";
      return {};
    }
    std::optional<test::Announcement> a = test::decodeAnnouncement(d->bytes);
    if (!a) ADD_FAILURE() << "malformed announcement";
    return {d->source, a.value_or(test::Announcement{})};
  }

  test::HeadsetReceiver receiver_;
  std::optional<test::ListenThreadRunner> listener_;
};

TEST_F(AddressWatchTest, FiveChecksOfAnotherAddressChangeNothing) {
  start();
  AddressCheckGate gate;
  const SocketState before = gate.state();
  ASSERT_EQ(before.localIp, kOriginal);
  // Twice: the check that sees the old address between the two runs resets the count, so
  // ten differences in all still rebuild nothing.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    test::writeHosts(hostsFor(kMoved));
    for (int check = 1; check <= 5; ++check) {
      SCOPED_TRACE(check);
      ASSERT_TRUE(gate.step());
      EXPECT_EQ(gate.state(), before);
    }
    test::writeHosts(hostsFor(kOriginal));
    ASSERT_TRUE(gate.step());
    EXPECT_EQ(gate.state(), before);
  }
}

TEST_F(AddressWatchTest, SixthCheckRebuildsEverySocketOnce) {
  start();
  AddressCheckGate gate;
  const SocketState before = gate.state();
  test::writeHosts(hostsFor(kMoved));
  for (int check = 1; check <= 5; ++check) ASSERT_TRUE(gate.step());
  EXPECT_EQ(gate.state(), before);

  ASSERT_TRUE(gate.step());
  const SocketState after = gate.state();
  EXPECT_EQ(after.localIp, kMoved);
  EXPECT_EQ(after.tcp, std::vector<std::string>{"192.0.2.9:20330"});
  EXPECT_EQ(after.udp, std::vector<std::string>{"192.0.2.9:20331"});
  EXPECT_FALSE(sharesASocket(before, after));
  for (int check = 1; check <= 3; ++check) {
    ASSERT_TRUE(gate.step());
    EXPECT_EQ(gate.state(), after);  // the new address is the address now
  }
  gate.open();

  receiver_.drain();
  const auto [source, announcement] = nextAnnouncement();
  EXPECT_EQ(source, "192.0.2.9:20331");
  EXPECT_EQ(announcement.endpoints, std::vector<std::string>{"192.0.2.9:20330"});

  // The new listener takes connections; the old address has none any more.
  for (const char* address : {kMoved, kOriginal}) {
    SCOPED_TRACE(address);
    const int client = test::headsetSocket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in engine{};
    engine.sin_family = AF_INET;
    engine.sin_port = htons(20330);
    inet_pton(AF_INET, address, &engine.sin_addr);
    const bool connected =
        connect(client, reinterpret_cast<sockaddr*>(&engine), sizeof engine) == 0;
    EXPECT_EQ(connected, std::string(address) == kMoved);
    close(client);
  }
  EXPECT_TRUE(test::waitUntil(
      [] {
        MutexLock lock(pendingMutex);
        return pendingConnections->size() == 1;
      },
      Millis(5000)));
}

TEST_F(AddressWatchTest, RebuildKeepsTheCountSoTheNextDifferenceRebuildsAtOnce) {
  start();
  AddressCheckGate gate;
  test::writeHosts(hostsFor(kMoved));
  for (int check = 1; check <= 6; ++check) ASSERT_TRUE(gate.step());
  const SocketState moved = gate.state();
  ASSERT_EQ(moved.localIp, kMoved);

  test::writeHosts(hostsFor(kMovedAgain));
  ASSERT_TRUE(gate.step());
  const SocketState movedAgain = gate.state();
  EXPECT_EQ(movedAgain.localIp, kMovedAgain);
  EXPECT_EQ(movedAgain.tcp, std::vector<std::string>{"192.0.2.10:20330"});
  EXPECT_FALSE(sharesASocket(moved, movedAgain));

  // Only a check that sees localIp resets the count.
  ASSERT_TRUE(gate.step());
  test::writeHosts(hostsFor(kMoved));
  ASSERT_TRUE(gate.step());
  EXPECT_EQ(gate.state(), movedAgain);
}

TEST_F(AddressWatchTest, EmptySocketListsAreOpenedAgainByTheNextCheck) {
  // Both ports taken on any address: the engine starts without a listener or UDP socket.
  int blockers[2];
  const int types[2] = {SOCK_STREAM, SOCK_DGRAM};
  const uint16_t ports[2] = {20330, 20331};
  for (int i = 0; i < 2; ++i) {
    blockers[i] = socket(AF_INET, types[i] | SOCK_CLOEXEC, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(ports[i]);
    ASSERT_EQ(bind(blockers[i], reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  }
  start();
  {
    AddressCheckGate gate;
    const SocketState empty = gate.state();
    ASSERT_TRUE(empty.tcp.empty());
    ASSERT_TRUE(empty.udp.empty());
    ASSERT_TRUE(gate.step());
    EXPECT_EQ(gate.state(), empty);  // still taken

    for (int fd : blockers) close(fd);
    ASSERT_TRUE(gate.step());
    const SocketState reopened = gate.state();
    EXPECT_EQ(reopened.localIp, kOriginal);
    EXPECT_EQ(reopened.tcp, std::vector<std::string>{"192.0.2.1:20330"});
    EXPECT_EQ(reopened.udp, std::vector<std::string>{"192.0.2.1:20331"});
  }
  // The announcement was rebuilt with the listener.
  EXPECT_EQ(nextAnnouncement().second.endpoints, std::vector<std::string>{"192.0.2.1:20330"});
}

TEST_F(AddressWatchTest, LastingChangeIsActedOnAfterSixChecksRunningFreely) {
  start();
  EXPECT_EQ(nextAnnouncement().first, "192.0.2.1:20331");
  const SocketState before = currentSocketState();

  const Clock::time_point changed = Clock::now();
  test::writeHosts(hostsFor(kMoved));
  ASSERT_TRUE(test::waitUntil([] { return currentSocketState().localIp == kMoved; },
                              Millis(10000)));
  // Six checks, each more than 200 ms after the end of the one before.
  EXPECT_GE(test::millisBetween(changed, Clock::now()), 1000);
  const SocketState after = currentSocketState();
  EXPECT_FALSE(sharesASocket(before, after));

  receiver_.drain();
  const auto [source, announcement] = nextAnnouncement();
  EXPECT_EQ(source, "192.0.2.9:20331");
  EXPECT_EQ(announcement.endpoints, std::vector<std::string>{"192.0.2.9:20330"});
  EXPECT_EQ(currentSocketState(), after);  // rebuilt once
}

}  // namespace
}  // namespace pontabo
