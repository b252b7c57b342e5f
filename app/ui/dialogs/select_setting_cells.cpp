/*
 * Lays out two tick cells and a warning panel and handles their clicks. The allow-delete cell
 * either flips its flag, stores it and sends it, or raises the warning flag and stops; when the
 * panel is bound to the same flags, its Continue button finishes that interrupted change. The
 * launch cell stands apart: it asks the login item service first and moves its own flag only after
 * success.
 */
#include "dialogs/select_setting_cells.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "console_output.h"
#include "dialogs/allow_delete_setting.h"
#include "dialogs/setting_style.h"
#include "dialogs/tick_box.h"
#include "kit/fonts.h"
#include "kit/hover_button.h"
#include "kit/localized.h"
#include "kit/spacer.h"
#include "login_item.h"
#include "main/color_from_hex.h"

namespace pontabo::ui {

namespace {

constexpr char kAllowDeleteQuestion[] =
    "Is it permitted to delete files on the PC\nfrom the VR headset?";
constexpr char kLaunchAtLogin[] = "Launch on startup.";

// spacer 40, the box, the text stretched to the full width and leading, spacer 40.
void layOutTickCell(QWidget& cell, TickBox* box, const QString& text) {
  // The box arrives without a parent; adding it to a layout installed on the cell makes the cell
  // its owner.
  auto* row = new QHBoxLayout(&cell);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  addSpacer(*row, 40);
  row->addWidget(box, 0, Qt::AlignLeft | Qt::AlignVCenter);
  row->addSpacing(8);
  QLabel* label = settingText(text, colorFromHex(QStringLiteral("ECF2FE"), 0.8), 13);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The stretch hands the label all the spare width, which keeps the box and the start of the text
  // at the leading side.
  row->addWidget(label, 1);
  addSpacer(*row, 40);
}

}  // namespace

selectSettingCell1::selectSettingCell1(QBindable<bool> showing, QBindable<bool> allowing,
                                       QBindable<QString> text, QWidget* parent)
    : QWidget(parent), showingSubAlert(showing), isallowingDelete(allowing), password(text),
      tick_(new TickBox(allowing, localized(kAllowDeleteQuestion))) {
  setObjectName(QStringLiteral("selectSettingCell1"));
  tick_->setObjectName(QStringLiteral("AllowDeleteTick"));
  layOutTickCell(*this, tick_, localized(kAllowDeleteQuestion));
  connect(tick_, &QAbstractButton::clicked, this, &selectSettingCell1::tickAction);
}

void selectSettingCell1::tickAction() {
  // Only switching on without a password is diverted. If the flag is already true, a click goes on
  // to switch it off, even with an empty password. Nothing has been flipped, stored or sent when
  // this returns.
  if (password.value().isEmpty() && !isallowingDelete.value()) {
    showingSubAlert.setValue(true);
    return;
  }
  // Worked out once, before the flag is written, so that the flag, the stored setting and the
  // engine receive the same value.
  const bool allowed = !isallowingDelete.value();
  isallowingDelete.setValue(allowed);
  storeAndSendAllowDelete(allowed);
}

subAlertViewContent::subAlertViewContent(QBindable<bool> showing, QBindable<bool> ticking,
                                         QWidget* parent)
    : QWidget(parent), showingSubAlert(showing), isTicking(ticking) {
  setObjectName(QStringLiteral("subAlertViewContent"));
  paintSheetBackground(*this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  addSpacer(*column, 25);
  QLabel* warning = settingText(localized("You have not set a password;\nA password is recommended "
                                          "when allowing\nVR headsets to delete PC video files."),
                                colorFromHex(QStringLiteral("B3BFD5")), 13);
  warning->setObjectName(QStringLiteral("Warning"));
  warning->setAlignment(Qt::AlignCenter);
  warning->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  column->addWidget(warning);
  addSpacer(*column, 15);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  // Both buttons get the address of a hover property owned by this panel, so each one has its own
  // hover state.
  auto* cancel = new HoverFillButton(localized("Cancel"), colorFromHex(QStringLiteral("707E97")),
                                     QSize(136, 35), 10, &cancelHover);
  cancel->setObjectName(QStringLiteral("Cancel"));
  cancel->setFont(systemFont(13));
  auto* proceed = new HoverFillButton(localized("Continue"),
                                      colorFromHex(QStringLiteral("1D60CF")), QSize(136, 35), 10,
                                      &OKHover);
  proceed->setObjectName(QStringLiteral("Continue"));
  proceed->setTextColor(colorFromHex(QStringLiteral("FFFFFF"), 0.7));
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(proceed);
  buttons->addStretch();
  // The buttons were created without a parent; adding their row to the installed column gives them
  // this panel as parent.
  column->addLayout(buttons);
  addSpacer(*column, 20);

  connect(cancel, &QAbstractButton::clicked, this, &subAlertViewContent::cancelAction);
  connect(proceed, &QAbstractButton::clicked, this, &subAlertViewContent::continueAction);
}

// Stores and sends nothing. When the warning came from selectSettingCell1 the flag was already
// false, so clearing it changes nothing there.
void subAlertViewContent::cancelAction() {
  showingSubAlert.setValue(false);
  isTicking.setValue(false);
}

// Does the work that selectSettingCell1::tickAction skipped. It leaves the password alone, so
// deleting is switched on with the password still empty.
void subAlertViewContent::continueAction() {
  showingSubAlert.setValue(false);
  storeAndSendAllowDelete(true);
  isTicking.setValue(true);
}

// isTicking is declared before tick_ and is therefore already constructed when its address goes to
// the box.
selectSettingCell2::selectSettingCell2(bool ticked, QWidget* parent)
    : QWidget(parent), isTicking(ticked),
      tick_(new TickBox(&isTicking, localized(kLaunchAtLogin))) {
  setObjectName(QStringLiteral("selectSettingCell2"));
  tick_->setObjectName(QStringLiteral("LaunchAtLoginTick"));
  layOutTickCell(*this, tick_, localized(kLaunchAtLogin));
  connect(tick_, &QAbstractButton::clicked, this, &selectSettingCell2::tickAction);
}

void selectSettingCell2::tickAction() {
  const LoginItem service = LoginItem::mainAppService();
  // The direction comes from this cell's own flag, not from asking the service again: ticked
  // unregisters, unticked registers. An empty result means success, and only then is the flag
  // flipped below.
  const auto error = isTicking.value() ? service.unregisterItem() : service.registerItem();
  if (error) {
    printLine(*error);
    return;  // the box keeps showing what is registered
  }
  isTicking = !isTicking.value();
}

}  // namespace pontabo::ui
