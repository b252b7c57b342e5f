// Writes pictures of the toast, the text field, the thumb and the hover buttons (plain and
// hovered) to PONTABO_SCREENSHOT_DIR, on the window's background, to look at.

#include <QDir>
#include <QHBoxLayout>
#include <QTest>

#include "kit/hover_button.h"
#include "main/color_from_hex.h"
#include "main/custom_slider.h"
#include "main/custom_text_field.h"
#include "main/toast_view.h"
#include "widget_test_main.h"

using namespace pontabo::ui;

namespace {

// mkpath also succeeds when the directory is already there. The directory macro must be a string
// literal, since it is joined to the file name pattern at compile time. A failed QVERIFY returns
// from this helper only: the test is marked as failed, but views() goes on to the next picture.
void save(QWidget& widget, const QString& name) {
  QDir().mkpath(QStringLiteral(PONTABO_SCREENSHOT_DIR));
  QVERIFY(widget.grab().save(QStringLiteral(PONTABO_SCREENSHOT_DIR "/%1.png").arg(name)));
}

// Changes a copy of the palette and sets it back; without the auto-fill a widget used as a child
// would not paint this colour itself.
void paintBackground(QWidget& widget) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colorFromHex(QStringLiteral("2a303b")));
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

}  // namespace

// Nothing is compared with a reference: the run fails only when a window does not appear or a file
// cannot be written.
class Screenshots : public QObject {
  Q_OBJECT
 private slots:
  void views() {
    QWidget window;
    paintBackground(window);
    window.resize(600, 300);
    QProperty<bool> shown{false};
    toast(&window, &shown, QStringLiteral("File or folder with the same name already exists"), 1.0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Raised once the window is on screen and saved at once, with no event loop in between, so the
    // picture shows the toast as it is right after the change.
    shown = true;
    save(window, QStringLiteral("toast"));

    QWidget dialog;
    paintBackground(dialog);
    auto* layout = new QHBoxLayout(&dialog);
    // One field for each look: the empty one shows its placeholder, the filled one its text. The
    // layout hands both to the dialog, which deletes them.
    QProperty<QString> empty, filled{QStringLiteral("192.168.1.20")};
    layout->addWidget(new CustomTextField(&empty, QStringLiteral("IPv4 or server address.")));
    layout->addWidget(new CustomTextField(&filled, QStringLiteral("IPv4 or server address.")));
    dialog.resize(520, 60);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    save(dialog, QStringLiteral("text_field"));

    QWidget list;
    paintBackground(list);
    QProperty<double> offset{-10}, origin{-10};
    // A thumb of 200 in a track of 492 leaves 292 to travel, while the offset runs from 168 to
    // -168, a span of 336; the ratio is 336 / 292. Changing the height below means changing these
    // figures too.
    auto* slider = new CustomSlider(&offset, 200, colorFromHex(QStringLiteral("2a303b")),
                                    colorFromHex(QStringLiteral("4f5a6e")), 168, -168, &origin,
                                    336.0 / 292.0, &list);
    slider->setGeometry(15, 0, 10, 492);
    list.resize(40, 492);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    save(list, QStringLiteral("slider"));

    QWidget buttons;
    paintBackground(buttons);
    auto* row = new QHBoxLayout(&buttons);
    auto* cancel = new HoverFillButton(QStringLiteral("Cancel"), colorFromHex(QStringLiteral("707E97")),
                                       QSize(136, 35), 10);
    QProperty<bool> OKHover{false};
    auto* add = new HoverFillButton(QStringLiteral("Add"), colorFromHex(QStringLiteral("1D60CF")),
                                    QSize(136, 35), 10, &OKHover);
    add->setTextColor(colorFromHex(QStringLiteral("FFFFFF"), 0.7));
    row->addWidget(cancel);
    row->addWidget(add);
    buttons.resize(340, 60);
    buttons.show();
    QVERIFY(QTest::qWaitForWindowExposed(&buttons));
    save(buttons, QStringLiteral("fill_buttons"));
    // Hovering is set through the property given to Add, not with the pointer, so the second
    // picture does not depend on where the mouse is.
    OKHover = true;
    save(buttons, QStringLiteral("fill_buttons_add_hovered"));
  }
};

PONTABO_WIDGET_TEST_MAIN(Screenshots)
#include "screenshots.moc"
