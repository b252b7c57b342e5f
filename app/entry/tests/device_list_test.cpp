// The "DEVICES" pop-over against real headsets: test headsets connect from the second
// network namespace to the engine that the application's model started (under netns-run),
// and the list shows what the engine knows of them; the switches ban and admit them through
// the bridge. One process per scenario: the engine's device registry lives as long as it.

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <algorithm>

#include "CppWrapper.h"
#include "captured_stdout.h"
#include "kit/hover_button.h"
#include "kit/pop_over.h"
#include "main/device_list_view.h"
#include "main/title_view.h"
#include "records.h"
#include "support/netns.h"
#include "support/test_headset.h"
#include "widget_test_main.h"
#include "window_fixture.h"

using namespace pontabo::ui;
using pontabo::test::TestHeadset;

namespace {

constexpr uint16_t kEnginePort = 20330;

// A headset whose hello the engine has taken, from `source` when given.
std::unique_ptr<TestHeadset> greetedHeadset(const std::string& guid, const std::string& name,
                                            const std::string& source = {}) {
  auto headset = source.empty() ? std::make_unique<TestHeadset>(kEnginePort)
                                : std::make_unique<TestHeadset>(kEnginePort, source);
  headset->hello(guid, name);
  const bool listed = pontabo::test::waitUntil(
      [&] { return CppWrapper().GetAllDeviceGuid().contains(QString::fromStdString(guid)); },
      10000);
  return listed ? std::move(headset) : nullptr;
}

bool receivesBannedNotice(TestHeadset& headset) {
  for (int i = 0; i < 50; ++i) {
    const auto frame = headset.readFrame(10000);
    if (!frame) return false;
    if (frame->type == pontabo::kMessageBannedNotice) return true;
  }
  return false;
}

}  // namespace

class DeviceListTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<pontabo::test::WindowFixture> w;

  DevicesPopOverButton* devices() const {
    return w->content->titleView()->addView()->devicesButton();
  }
  PopOver* popOver() const {
    for (auto* open : w->window->findChildren<PopOver*>(QStringLiteral("PopOver"))) {
      if (open->isVisible()) return open;
    }
    return nullptr;
  }
  // Presses "DEVICES"; what the press printed (no checks while standard output is captured).
  QByteArray pressDevices() {
    pontabo::test::CapturedStdout out;
    QTest::mouseClick(devices()->button(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QByteArray printed;
    for (const QByteArray& line : out.text().split('\n')) {
      if (!line.isEmpty() && !line.startsWith("QWARN")) printed += line + '\n';
    }
    return printed;
  }
  QList<deviceListRow*> rows() const {
    return popOver() ? popOver()->findChildren<deviceListRow*>(QStringLiteral("DeviceRow"))
                     : QList<deviceListRow*>{};
  }
  QStringList rowNames() const {
    QStringList names;
    for (auto* row : rows()) {
      if (row->isVisible())
        names.append(row->findChild<QLabel*>(QStringLiteral("DeviceName"))->text());
    }
    return names;
  }
  // The index-th row from the top (a row made again for a switched entry is the last child).
  deviceListRow* visibleRow(int index) const {
    QList<deviceListRow*> shown;
    for (auto* row : rows()) {
      if (row->isVisible()) shown.append(row);
    }
    std::sort(shown.begin(), shown.end(),
              [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    return index < shown.size() ? shown.at(index) : nullptr;
  }
  QSize contentSize() const { return popOver()->size() - QSize(0, PopOver::kArrowHeight); }

 private slots:
  void init() {
    QVERIFY(pontabo::test::insidePrivateNamespaces());
    w = std::make_unique<pontabo::test::WindowFixture>();
  }
  void cleanup() { w.reset(); }

  void noHeadsets() {
    QCOMPARE(pressDevices(), QByteArray("[]\n"));
    QVERIFY(popOver());
    QCOMPARE(contentSize(), QSize(190, 60));
    auto* text = popOver()->findChild<QLabel*>(QStringLiteral("NoDevicesText"));
    QVERIFY(text && text->isVisible());
    QCOMPARE(text->text(), QStringLiteral("No connected devices"));
    QVERIFY(rows().isEmpty());
  }

  void twoHeadsetsInTheEngineOrder() {
    auto first = greetedHeadset("guid-one", "Living room");
    auto second = greetedHeadset("guid-two", "Bedroom");
    QVERIFY(first && second);
    const QStringList guids = CppWrapper().GetAllDeviceGuid();
    QCOMPARE(guids.size(), 2);
    QStringList expected;
    for (const QString& guid : guids) expected.append(CppWrapper().GetDeviceName(guid));
    QVERIFY(expected.contains(QStringLiteral("Living room IP:192.0.2.2")));
    QVERIFY(expected.contains(QStringLiteral("Bedroom IP:192.0.2.2")));

    QCOMPARE(pressDevices(), "[\"" + guids.join(QStringLiteral("\", \"")).toUtf8() + "\"]\n");
    QVERIFY(popOver());
    QCOMPARE(contentSize(), QSize(310, 100));
    QCOMPARE(rowNames(), expected);
    for (int i = 0; i < 2; ++i)
      QCOMPARE(visibleRow(i)->switchButton()->shownImage(), QStringLiteral("on"));

    pressDevices();  // closes it
    QTRY_VERIFY(!popOver());
    QVERIFY(!devices()->showingPopupA.value());
    pressDevices();  // opens it again: the same two
    QVERIFY(popOver());
    QCOMPARE(rowNames(), expected);
    QCOMPARE(devices()->deviceArray.value().size(), 2);
  }

  void bannedHeadsetIsListedOffAndAdmitted() {
    auto headset = greetedHeadset("guid-banned", "Guest");
    QVERIFY(headset);
    CppWrapper().BanDevice(QStringLiteral("guid-banned"), true);
    pressDevices();
    QCOMPARE(rowNames(), QStringList{QStringLiteral("Guest IP:192.0.2.2")});
    deviceListRow* row = visibleRow(0);
    QCOMPARE(row->switchButton()->shownImage(), QStringLiteral("off"));
    const DeviceModelPtr before = devices()->deviceArray.value().first();

    QTest::mouseClick(row->switchButton(), Qt::LeftButton);
    QVERIFY(!CppWrapper().IsBanned(QStringLiteral("guid-banned")));
    const DeviceList after = devices()->deviceArray.value();
    QCOMPARE(after.size(), 1);
    QVERIFY(after.first() != before);  // replaced, so that the list publishes the change
    QVERIFY(after.first()->isON);
    QCOMPARE(after.first()->guid, QStringLiteral("guid-banned"));
    QTRY_VERIFY(visibleRow(0) && visibleRow(0) != row);
    QCOMPARE(visibleRow(0)->switchButton()->shownImage(), QStringLiteral("on"));
  }

  void admittedHeadsetIsBannedAndTold() {
    auto headset = greetedHeadset("guid-admitted", "Study");
    QVERIFY(headset);
    pressDevices();
    QCOMPARE(visibleRow(0)->switchButton()->shownImage(), QStringLiteral("on"));
    QTest::mouseClick(visibleRow(0)->switchButton(), Qt::LeftButton);
    QVERIFY(CppWrapper().IsBanned(QStringLiteral("guid-admitted")));
    QVERIFY(receivesBannedNotice(*headset));
    QVERIFY(popOver());
    QTRY_VERIFY(visibleRow(0));
    QCOMPARE(visibleRow(0)->switchButton()->shownImage(), QStringLiteral("off"));
    QCOMPARE(rowNames(), QStringList{QStringLiteral("Study IP:192.0.2.2")});

    // Its next press finds the new entry and admits the headset again.
    QTest::mouseClick(visibleRow(0)->switchButton(), Qt::LeftButton);
    QVERIFY(!CppWrapper().IsBanned(QStringLiteral("guid-admitted")));
    QTRY_VERIFY(visibleRow(0) &&
                visibleRow(0)->switchButton()->shownImage() == QStringLiteral("on"));
    QCOMPARE(devices()->deviceArray.value().size(), 1);
  }

  // DEVICES opened with Space; the switches reached and pressed with keys alone, and by the
  // action that assistive technologies call.
  void switchesFromTheKeyboard() {
    auto first = greetedHeadset("guid-one", "Living room");
    auto second = greetedHeadset("guid-two", "Bedroom");
    QVERIFY(first && second);
    const QStringList guids = CppWrapper().GetAllDeviceGuid();
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
      QWidget* focused = QApplication::focusWidget();
      QVERIFY(focused);
      QTest::keyClick(focused, k, modifiers);
    };
    const auto switchOf = [&](int index) -> QWidget* {
      return visibleRow(index) ? visibleRow(index)->switchButton() : nullptr;
    };
    devices()->button()->setFocus();
    QTRY_VERIFY(devices()->button()->hasFocus());
    key(Qt::Key_Space);
    QVERIFY(popOver());
    QVERIFY(QTest::qWaitForWindowActive(popOver()));
    QCOMPARE(rowNames().size(), 2);
    QTRY_COMPARE(QApplication::focusWidget(), switchOf(0));
    QCOMPARE(popOver()->markedItem(), switchOf(0));
    key(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), switchOf(1));
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), switchOf(0));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), switchOf(1));
    QCOMPARE(popOver()->markedItem(), switchOf(1));

    // Space bans the second headset; the focus stays on its row's new switch.
    key(Qt::Key_Space);
    QVERIFY(CppWrapper().IsBanned(guids.at(1)));
    QVERIFY(!CppWrapper().IsBanned(guids.at(0)));
    QVERIFY(receivesBannedNotice(guids.at(1) == QLatin1String("guid-two") ? *second : *first));
    QTRY_VERIFY(switchOf(1) && visibleRow(1)->switchButton()->shownImage() == QLatin1String("off"));
    QTRY_COMPARE(QApplication::focusWidget(), switchOf(1));
    QCOMPARE(popOver()->markedItem(), switchOf(1));
    // Return admits it again; Up then goes to the first row, which was not made again.
    key(Qt::Key_Return);
    QVERIFY(!CppWrapper().IsBanned(guids.at(1)));
    QTRY_VERIFY(switchOf(1) && visibleRow(1)->switchButton()->shownImage() == QLatin1String("on"));
    QTRY_COMPARE(QApplication::focusWidget(), switchOf(1));
    key(Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), switchOf(0));

    // Assistive technologies' toggle action on a switch bans its headset too.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(switchOf(0));
    QAccessibleActionInterface* actions = node ? node->actionInterface() : nullptr;
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(CppWrapper().IsBanned(guids.at(0)));
    QTRY_VERIFY(switchOf(0) && visibleRow(0)->switchButton()->shownImage() == QLatin1String("off"));

    // Escape closes it and gives the focus back to DEVICES.
    key(Qt::Key_Escape);
    QTRY_VERIFY(!popOver());
    QVERIFY(!devices()->showingPopupA.value());
    QTRY_COMPARE(QApplication::focusWidget(), devices()->button());
  }

  // Not a check: the pop-over with two headsets, one of them banned, to look at (also with
  // the focus mark).
  void screenshot() {
    auto first = greetedHeadset("guid-one", "Living room");
    auto second = greetedHeadset("guid-two", "Bedroom");
    QVERIFY(first && second);
    CppWrapper().BanDevice(QStringLiteral("guid-two"), true);
    pressDevices();
    QVERIFY(popOver());
    QVERIFY(w->saveScreenshot(QStringLiteral("devices-two")));
    // From the keyboard: the focus mark on the second switch.
    pressDevices();
    QTRY_VERIFY(!popOver());
    devices()->button()->setFocus();
    QTest::keyClick(devices()->button(), Qt::Key_Space);
    QVERIFY(popOver() && QTest::qWaitForWindowActive(popOver()));
    QTRY_COMPARE(QApplication::focusWidget(), visibleRow(0)->switchButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(popOver()->markedItem(), visibleRow(1)->switchButton());
    QVERIFY(w->saveScreenshot(QStringLiteral("devices-two-keyboard")));
  }

  void reconnectFromANewAddressIsASecondRow() {
    auto headset = greetedHeadset("guid-moving", "Travel");
    QVERIFY(headset);
    pressDevices();
    QCOMPARE(rowNames(), QStringList{QStringLiteral("Travel IP:192.0.2.2")});
    pressDevices();
    QTRY_VERIFY(!popOver());

    headset.reset();
    pontabo::test::runIp("-n headset addr add 192.0.2.3/24 dev pontabo1");
    auto moved = greetedHeadset("guid-moving", "Travel", "192.0.2.3");
    QVERIFY(moved);
    QVERIFY(pontabo::test::waitUntil(
        [] {
          return CppWrapper()
              .GetDeviceName(QStringLiteral("guid-moving"))
              .endsWith(QStringLiteral("192.0.2.3"));
        },
        10000));
    pressDevices();
    QCOMPARE(rowNames(), (QStringList{QStringLiteral("Travel IP:192.0.2.2"),
                                      QStringLiteral("Travel IP:192.0.2.3")}));
    QCOMPARE(contentSize(), QSize(310, 100));
    const DeviceList entries = devices()->deviceArray.value();
    QCOMPARE(entries.at(0)->guid, entries.at(1)->guid);

    // Either row bans or admits that guid.
    QTest::mouseClick(visibleRow(1)->switchButton(), Qt::LeftButton);
    QVERIFY(CppWrapper().IsBanned(QStringLiteral("guid-moving")));
    QVERIFY(receivesBannedNotice(*moved));
  }
};

PONTABO_WIDGET_TEST_MAIN(DeviceListTest)
#include "device_list_test.moc"
