// Sheets and pop-overs bound to their owner's flag.

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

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
    auto* anchor = new QPushButton(QStringLiteral("DEVICES"), &shown.window);
    anchor->setGeometry(100, 10, 80, 30);
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    QProperty<bool> showingPopupA{false};
    connect(anchor, &QPushButton::clicked, this, [&] { showingPopupA = !showingPopupA; });
    PopOverPresenter presenter(anchor, &showingPopupA, QSize(190, 60), [] { return new QLabel; });

    QTest::mouseClick(anchor, Qt::LeftButton);
    QVERIFY(showingPopupA.value());
    PopOver* popOver = presenter.popOver();
    QVERIFY(popOver);
    QPointer<PopOver> guard = popOver;
    QVERIFY(QTest::qWaitForWindowExposed(popOver));
    QVERIFY(popOver->windowFlags() & Qt::Popup);
    QCOMPARE(popOver->size(), QSize(190, 60 + PopOver::kArrowHeight));
    const QPoint anchorBottom = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
    QCOMPARE(popOver->geometry().top(), anchorBottom.y());
    QCOMPARE(popOver->x() + popOver->width() / 2, anchorBottom.x());

    // A click in the window away from the pop-over closes it and lowers the flag.
    QTest::mouseClick(popOver, Qt::LeftButton, {},
                      popOver->mapFromGlobal(shown.window.mapToGlobal(QPoint(600, 400))));
    QTRY_VERIFY(guard.isNull());
    QVERIFY(!showingPopupA.value());

    // Opened again; a press on the anchor only closes it.
    QTest::mouseClick(anchor, Qt::LeftButton);
    popOver = presenter.popOver();
    QVERIFY(popOver);
    guard = popOver;
    QVERIFY(QTest::qWaitForWindowExposed(popOver));
    QTest::mouseClick(popOver, Qt::LeftButton, {},
                      popOver->mapFromGlobal(anchor->mapToGlobal(QPoint(40, 15))));
    QTRY_VERIFY(guard.isNull());
    QVERIFY(!showingPopupA.value());
    QTest::qWait(50);
    QVERIFY(!presenter.popOver());
  }
};

PONTABO_WIDGET_TEST_MAIN(PresentersTest)
#include "presenters_test.moc"
