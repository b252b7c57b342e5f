// Sheets and pop-overs bound to their owner's flag; pop-overs from the keyboard and as
// assistive technologies find them.

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <functional>

#include "kit/focus_mark.h"
#include "kit/hover_button.h"
#include "kit/pop_over.h"
#include "kit/sheet.h"
#include "widget_test_main.h"

using namespace pontabo::ui;

namespace {

// A window of the application's minimum size, shown.
struct ShownWindow {
  QWidget window;
  ShownWindow() {
    window.setGeometry(100, 80, 900, 620);
    window.show();
  }
};

// An anchor in the window with a pop-over of three items; what the items' presses were.
struct PopOverHost {
  QProperty<bool> showing{false};
  HoverFillButton* anchor;
  PopOverPresenter presenter;
  QStringList pressed;
  int clicks = 0;

  explicit PopOverHost(QWidget& window)
      : anchor(new HoverFillButton(QStringLiteral("DEVICES"), Qt::blue, {80, 30}, 0, {}, &window)),
        presenter(anchor, &showing, QSize(190, 60), [this] { return items(); }) {
    anchor->move(100, 10);
    anchor->show();
    QObject::connect(anchor, &QAbstractButton::clicked, [this] {
      ++clicks;
      showing = !showing;
    });
  }

  QWidget* items() {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    for (const char* name : {"One", "Two", "Three"}) {
      auto* item = new HoverFillButton(QString::fromLatin1(name), Qt::white, {50, 40}, 0);
      item->setObjectName(QString::fromLatin1(name));
      row->addWidget(item);
      QObject::connect(item, &QAbstractButton::clicked,
                       [this, item] { pressed.append(item->objectName()); });
    }
    return content;
  }
};

QString focusedName() {
  return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

QString markedName(const PopOver* popOver) {
  const QWidget* marked = popOver->markedItem();
  if (!marked || !qobject_cast<FocusMark*>(marked->graphicsEffect())) return {};
  return marked->objectName();
}

}  // namespace

class PresentersTest : public QObject {
  Q_OBJECT
 private slots:
  void sheetFollowsItsFlagAndEscapeDismissesIt() {
    ShownWindow shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    QProperty<bool> showingAlert{false};
    int builds = 0;
    SheetPresenter presenter(&shown.window, &showingAlert, QSize(360, 330), [&] {
      ++builds;
      auto* content = new QLabel(QStringLiteral("content"));
      content->setObjectName(QStringLiteral("SheetContent"));
      return content;
    });
    QVERIFY(!presenter.sheet());

    showingAlert = true;
    QDialog* sheet = presenter.sheet();
    QVERIFY(sheet);
    QPointer<QDialog> guard = sheet;
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QCOMPARE(sheet->size(), QSize(360, 330));
    QCOMPARE(sheet->minimumSize(), sheet->maximumSize());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QVERIFY(sheet->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(sheet->geometry().center(), shown.window.geometry().center());
    QVERIFY(sheet->findChild<QLabel*>(QStringLiteral("SheetContent")));

    QTest::keyClick(sheet, Qt::Key_Escape);
    QVERIFY(!showingAlert.value());
    QVERIFY(!presenter.sheet());
    QTRY_VERIFY(guard.isNull());

    // A new opening builds new content; lowering the flag closes it.
    showingAlert = true;
    QCOMPARE(builds, 2);
    sheet = presenter.sheet();
    QVERIFY(sheet);
    QVERIFY(sheet->isVisible());
    guard = sheet;
    showingAlert = false;
    QTRY_VERIFY(guard.isNull());
  }

  // The flag changes while the content is being built (anything the builder does may lower
  // or raise it): the sheet follows the flag as it is once the building is over.
  void sheetFollowsAFlagChangedWhileItsContentIsBuilt_data() {
    QTest::addColumn<QList<bool>>("duringBuild");  // the values set, in order, in the first build
    QTest::addColumn<bool>("shown");
    QTest::newRow("lowered") << QList<bool>{false} << false;
    QTest::newRow("lowered and raised again") << QList<bool>{false, true} << true;
  }
  void sheetFollowsAFlagChangedWhileItsContentIsBuilt() {
    QFETCH(QList<bool>, duringBuild);
    QFETCH(bool, shown);
    ShownWindow window;
    QVERIFY(QTest::qWaitForWindowExposed(&window.window));
    QProperty<bool> showingAlert{false};
    int builds = 0;
    QList<QPointer<QWidget>> contents;
    SheetPresenter presenter(&window.window, &showingAlert, QSize(360, 330), [&]() -> QWidget* {
      if (++builds == 1) {
        for (bool value : duringBuild) showingAlert = value;
      }
      auto* content = new QLabel(QStringLiteral("content"));
      contents.append(content);
      return content;
    });
    showingAlert = true;
    QCOMPARE(showingAlert.value(), shown);
    QCOMPARE(presenter.sheet() != nullptr, shown);
    if (QDialog* sheet = presenter.sheet()) {
      QVERIFY(sheet->isVisible());
      QCOMPARE(sheet->findChildren<QLabel*>(),
               QList<QLabel*>{qobject_cast<QLabel*>(contents.last())});
    } else {
      for (const auto& content : contents) QVERIFY(content.isNull());  // discarded
    }
    QTRY_COMPARE(window.window.findChildren<QDialog*>().size(), qsizetype{shown ? 1 : 0});

    // From then on the flag opens and closes it as ever, Escape included.
    showingAlert = false;
    QVERIFY(!presenter.sheet());
    for (int opening = 0; opening < 2; ++opening) {
      showingAlert = true;
      QDialog* sheet = presenter.sheet();
      QVERIFY(sheet);
      QVERIFY(sheet->isVisible());
      if (opening == 0) QTest::keyClick(sheet, Qt::Key_Escape);
    }
    QVERIFY(showingAlert.value());
  }

  void popOverOpensBelowItsAnchorAndClosesOnAClickElsewhere() {
    ShownWindow shown;
    PopOverHost host(shown.window);
    QTest::mouseClick(host.anchor, Qt::LeftButton);
    QVERIFY(host.showing.value());
    PopOver* popOver = host.presenter.popOver();
    QVERIFY(popOver);
    QPointer<PopOver> guard = popOver;
    QVERIFY(QTest::qWaitForWindowExposed(popOver));
    // A window of its own that assistive technologies list, not a Qt::Popup.
    QCOMPARE(popOver->windowType(), Qt::Tool);
    QVERIFY(popOver->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(popOver->size(), QSize(190, 60 + PopOver::kArrowHeight));
    const QPoint anchorBottom =
        host.anchor->mapToGlobal(QPoint(host.anchor->width() / 2, host.anchor->height()));
    QCOMPARE(popOver->geometry().top(), anchorBottom.y());
    QCOMPARE(popOver->x() + popOver->width() / 2, anchorBottom.x());

    // A click in the window away from the pop-over closes it and lowers the flag.
    QTest::mouseClick(&shown.window, Qt::LeftButton, {}, QPoint(600, 400));
    QTRY_VERIFY(guard.isNull());
    QVERIFY(!host.showing.value());

    // Opened again; a press on the anchor only closes it.
    QTest::mouseClick(host.anchor, Qt::LeftButton);
    guard = host.presenter.popOver();
    QVERIFY(guard);
    QVERIFY(QTest::qWaitForWindowExposed(guard));
    QTest::mouseClick(host.anchor, Qt::LeftButton);
    QTRY_VERIFY(guard.isNull());
    QVERIFY(!host.showing.value());
    QTest::qWait(50);
    QVERIFY(!host.presenter.popOver());
    QCOMPARE(host.clicks, 2);
  }

  void popOverClosesWhenAnotherWindowTakesTheActivation() {
    ShownWindow shown;
    PopOverHost host(shown.window);
    QWidget other;
    other.setGeometry(1100, 80, 200, 200);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));

    host.showing = true;
    QPointer<PopOver> guard = host.presenter.popOver();
    QTRY_VERIFY(guard && guard->isActiveWindow());
    other.activateWindow();
    QTRY_VERIFY(guard.isNull());
    QVERIFY(!host.showing.value());

    // A window manager activates the main window on a press on the anchor before it hands
    // the press on: the pop-over is closed by then, and the press must not open it again.
    host.showing = true;
    guard = host.presenter.popOver();
    QTRY_VERIFY(guard && guard->isActiveWindow());
    QCursor::setPos(host.anchor->mapToGlobal(host.anchor->rect().center()));
    shown.window.activateWindow();
    QTRY_VERIFY(guard.isNull());
    QTest::mouseClick(host.anchor, Qt::LeftButton);
    QVERIFY(!host.showing.value());
    QVERIFY(!host.presenter.popOver());
    // The next press opens it as ever.
    QTest::mouseClick(host.anchor, Qt::LeftButton);
    QVERIFY(host.showing.value());
  }

  void keyboardMovesBetweenItemsAndPressesThem() {
    ShownWindow shown;
    PopOverHost host(shown.window);
    host.anchor->setFocus();
    QTRY_VERIFY(host.anchor->hasFocus());
    // Space on the anchor opens it keyboard-driven: the first item focused and marked.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(host.showing.value());
    PopOver* popOver = host.presenter.popOver();
    QVERIFY(popOver);
    QVERIFY(QTest::qWaitForWindowActive(popOver));
    QTRY_COMPARE(focusedName(), QStringLiteral("One"));
    QCOMPARE(markedName(popOver), QStringLiteral("One"));

    struct Step {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      const char* focused;
    };
    const Step steps[] = {{Qt::Key_Tab, Qt::NoModifier, "Two"},
                          {Qt::Key_Tab, Qt::NoModifier, "Three"},
                          {Qt::Key_Tab, Qt::NoModifier, "One"},
                          {Qt::Key_Backtab, Qt::ShiftModifier, "Three"},
                          {Qt::Key_Tab, Qt::ShiftModifier, "Two"},
                          {Qt::Key_Down, Qt::NoModifier, "Three"},
                          {Qt::Key_Down, Qt::NoModifier, "One"},
                          {Qt::Key_Up, Qt::NoModifier, "Three"},
                          {Qt::Key_Up, Qt::NoModifier, "Two"}};
    for (const Step& step : steps) {
      QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
      QCOMPARE(focusedName(), QString::fromLatin1(step.focused));
      QCOMPARE(markedName(popOver), QString::fromLatin1(step.focused));
    }
    // The mark is drawn around the focused item, in the accent blue.
    auto* two = popOver->findChild<HoverFillButton*>(QStringLiteral("Two"));
    const QImage picture = popOver->grab().toImage();
    const QPoint ringTop = two->mapTo(popOver, QPoint(two->width() / 2, 0)) - QPoint(0, 4);
    QCOMPARE(picture.pixelColor(ringTop), QColor(0x22, 0x73, 0xFB));

    // Return and Space press the focused item; the pop-over stays open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(host.pressed, QStringList{QStringLiteral("Two")});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(host.pressed, (QStringList{QStringLiteral("Two"), QStringLiteral("Three")}));
    QVERIFY(host.showing.value());

    // Escape closes it and gives the focus back to the anchor, in the active main window.
    QPointer<PopOver> guard = popOver;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(guard.isNull());
    QVERIFY(!host.showing.value());
    QTRY_VERIFY(shown.window.isActiveWindow());
    QTRY_VERIFY(host.anchor->hasFocus());
  }

  void openedWithTheMouseItsFirstItemHasTheFocusUnmarked() {
    ShownWindow shown;
    PopOverHost host(shown.window);
    QTest::mouseClick(host.anchor, Qt::LeftButton);
    PopOver* popOver = host.presenter.popOver();
    QVERIFY(popOver);
    QVERIFY(QTest::qWaitForWindowActive(popOver));
    QTRY_COMPARE(focusedName(), QStringLiteral("One"));
    QVERIFY(!popOver->markedItem());
    QVERIFY(!popOver->findChild<HoverFillButton*>(QStringLiteral("One"))->graphicsEffect());
    // The first key shows where the focus is.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(markedName(popOver), QStringLiteral("Two"));
    QVERIFY(!popOver->findChild<HoverFillButton*>(QStringLiteral("One"))->graphicsEffect());
  }

  void openPopOverIsInTheApplicationsAccessibilityTree() {
    ShownWindow shown;
    PopOverHost host(shown.window);
    host.showing = true;
    QVERIFY(QTest::qWaitForWindowExposed(host.presenter.popOver()));
    QStringList names;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
      if (!node) return;
      names.append(node->text(QAccessible::Name));
      for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(qApp));
    for (const char* name : {"DEVICES", "One", "Two", "Three"})
      QVERIFY2(names.contains(QString::fromLatin1(name)), qPrintable(names.join(u", ")));
  }
};

PONTABO_WIDGET_TEST_MAIN(PresentersTest)
#include "presenters_test.moc"
