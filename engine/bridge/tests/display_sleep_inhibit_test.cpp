// Keeping the display awake, against a real D-Bus: a private bus and a screen-saver service
// of the test's own that records every call.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include "CppWrapper.h"
#include "support/isolation.h"
#include "private_session_bus.h"

namespace {

struct InhibitCall {
  QString application;
  QString reason;
};

// org.freedesktop.ScreenSaver as a desktop provides it: Inhibit hands out cookies, UnInhibit
// of a cookie it never handed out (or already released) is an error.
class ScreenSaverService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public:
  static constexpr uint kFirstCookie = 4711;

  std::vector<InhibitCall> inhibits() {
    std::lock_guard lock(mutex_);
    return inhibits_;
  }
  std::vector<uint> uninhibits() {
    std::lock_guard lock(mutex_);
    return uninhibits_;
  }

 public slots:
  uint Inhibit(const QString& application, const QString& reason) {
    std::lock_guard lock(mutex_);
    inhibits_.push_back({application, reason});
    const uint cookie = kFirstCookie + static_cast<uint>(inhibits_.size()) - 1;
    held_.push_back(cookie);
    return cookie;
  }

  void UnInhibit(uint cookie) {
    std::lock_guard lock(mutex_);
    uninhibits_.push_back(cookie);
    for (auto it = held_.begin(); it != held_.end(); ++it) {
      if (*it == cookie) {
        held_.erase(it);
        return;
      }
    }
    sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such cookie"));
  }

 private:
  std::mutex mutex_;
  std::vector<InhibitCall> inhibits_;
  std::vector<uint> uninhibits_;
  std::vector<uint> held_;
};

int argc = 1;
char name[] = "display_sleep_inhibit_test";
char* argv[] = {name, nullptr};

class DisplaySleepInhibitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bus_.address().empty()) << "dbus-daemon did not start";
    // Read by the bridge's first use of the session bus.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);
    // The service answers on a thread of its own, so that the bridge's blocking calls from
    // this thread get their replies.
    service_.moveToThread(&serviceThread_);
    serviceThread_.start();
    QDBusConnection connection =
        QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), "screen-saver");
    ASSERT_TRUE(connection.isConnected());
    ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &service_,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
  }

  void TearDown() override {
    QDBusConnection::disconnectFromBus("screen-saver");
    serviceThread_.quit();
    serviceThread_.wait();
  }

  QCoreApplication app_{argc, argv};
  pontabo::test::PrivateSessionBus bus_;
  QThread serviceThread_;
  ScreenSaverService service_;
};

TEST_F(DisplaySleepInhibitTest, InhibitsOnceAndReleasesThatCookie) {
  CppWrapper().preventSystemSleep();
  const std::vector<InhibitCall> inhibits = service_.inhibits();
  ASSERT_EQ(inhibits.size(), 1u);
  EXPECT_EQ(inhibits[0].application, QStringLiteral("NoSleep"));
  EXPECT_EQ(inhibits[0].reason, QStringLiteral("Sharing videos with headsets"));
  EXPECT_TRUE(service_.uninhibits().empty());

  EXPECT_TRUE(CppWrapper().recoverSleep());
  EXPECT_EQ(service_.uninhibits(), std::vector<uint>{ScreenSaverService::kFirstCookie});

  // The cookie was forgotten: the second release gives back 0, which the service refuses.
  EXPECT_FALSE(CppWrapper().recoverSleep());
  EXPECT_EQ(service_.uninhibits(), (std::vector<uint>{ScreenSaverService::kFirstCookie, 0}));
  EXPECT_EQ(service_.inhibits().size(), 1u);
}

// Without a session bus, or on a bus where no screen saver answers, nothing crashes, every
// release reports failure, and the calls fail at once instead of waiting out the bus's reply
// time-out (25 s). Each case runs in a process of its own: the bridge keeps its first bus.
TEST(DisplaySleepWithoutScreenSaverTest, CallsFailAtOnceAndReleasesReportFailure) {
  const struct {
    const char* name;
    bool bus;
  } cases[] = {{"no session bus", false}, {"bus without a screen saver", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int status = pontabo::test::inChildProcess([&] {
      std::optional<pontabo::test::PrivateSessionBus> bus;
      std::string address = "unix:path=/nonexistent/pontabo/bus";
      if (c.bus) {
        bus.emplace();
        ASSERT_FALSE(bus->address().empty());
        address = bus->address();
      }
      ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
      QCoreApplication app(argc, argv);
      const auto start = std::chrono::steady_clock::now();
      CppWrapper().preventSystemSleep();
      EXPECT_FALSE(CppWrapper().recoverSleep());
      EXPECT_FALSE(CppWrapper().recoverSleep());
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    });
    EXPECT_EQ(status, 0);
  }
}

}  // namespace

#include "display_sleep_inhibit_test.moc"
