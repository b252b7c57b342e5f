/*
 * Draws the gear button and builds the content of the sheet it opens. A click flips showingAlert,
 * and the presenter, which was given that same property, calls the function passed to it for a new
 * SettingSheetContent. The property is also handed down to the top view, so its close button and
 * the gear act on one flag.
 */
#include "dialogs/setting_button.h"

#include <QPainter>
#include <QVBoxLayout>

#include "dialogs/setting_alert_view.h"
#include "dialogs/setting_top_view.h"
#include "kit/localized.h"
#include "kit/named_image.h"
#include "kit/sheet.h"

namespace pontabo::ui {

namespace {

constexpr int kImageSide = 16;  // the largest the gear is drawn

}  // namespace

SettingSheetContent::SettingSheetContent(QBindable<bool> showingAlert, QWidget* parent)
    : QWidget(parent), top_(new SettingTopView(showingAlert)), alert_(new SettingAlertView) {
  setObjectName(QStringLiteral("SettingSheetContent"));
  setFixedSize(kSize);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The two heights add up to kSize: 160 + 170 = 330. Changing one means changing the other or
  // kSize.
  top_->setFixedSize(360, 160);
  alert_->setFixedSize(360, 170);
  column->addWidget(top_, 0, Qt::AlignHCenter);
  column->addWidget(alert_, 0, Qt::AlignHCenter);
}

SettingButton::SettingButton(QWidget* parent)
    : HoverButton(QSize(kImageSide, kImageSide), {}, parent),
      presenter_(new SheetPresenter(this, &showingAlert, SettingSheetContent::kSize, [this] {
        return new SettingSheetContent(&showingAlert);
      })) {
  setObjectName(QStringLiteral("SettingButton"));
  setAccessibleName(localized("Settings"));
  // No bound of its own: it fills the frame its container gives it.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  connect(this, &QAbstractButton::clicked, this, [this] { showingAlert = !showingAlert.value(); });
}

QWidget* SettingButton::sheet() const { return presenter_->sheet(); }

QString SettingButton::shownImage() const {
  return isHovering() ? QStringLiteral("setting_highlight") : QStringLiteral("setting");
}

void SettingButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A 24 by 24 frame gives a side of 16, drawn from 4 to 20 both ways; a 12 by 20 frame gives 12,
  // so the gear shrinks and is not cut off.
  const int side = qMin(kImageSide, qMin(width(), height()));
  QRectF target(0, 0, side, side);
  // The centre is taken in floating point: QRect's own centre of a 24-wide frame would be 11, not
  // 12.
  target.moveCenter(QRectF(rect()).center());
  drawNamedImage(painter, shownImage(), target);
}

}  // namespace pontabo::ui
