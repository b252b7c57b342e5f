/*
 * Lays out the help and gear buttons and sends a click on the first through openHelp to the FAQ
 * page. The view owns the hover property and hands the help button a binding to it; the button
 * picks its picture from its hover state each time it paints. helpPageAddress and openHelp pass
 * the same "/en/faq/" key to two different helpers, so the two keys must change together or the
 * reported address and the opened page part.
 */
#include "main/settings_view.h"

#include <QBoxLayout>
#include <QPainter>

#include "dialogs/setting_button.h"
#include "kit/hover_button.h"
#include "kit/localized.h"
#include "kit/maker_page.h"
#include "kit/named_image.h"

namespace pontabo::ui {

namespace {

// The help image at its own size, centred in the button; "help_highlight" while
// hovered.
class HelpButton final : public HoverButton {
 public:
  HelpButton(QBindable<bool> hover, QWidget* parent)
      : HoverButton(SettingsView::kButtonSize, hover, parent) {
    setObjectName(QStringLiteral("HelpButton"));
    setAccessibleName(localized("Help"));
  }

  QString shownImage() const {
    return isHovering() ? QStringLiteral("help_highlight") : QStringLiteral("help");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF image(QPointF(0, 0), namedImageSize(shownImage()));
    // The QRectF matters: its centre for a 24 by 24 button is (12, 12), while QRect::center()
    // gives (11, 11) and would shift the picture.
    image.moveCenter(QRectF(rect()).center());
    drawNamedImage(painter, shownImage(), image);
  }
};

}  // namespace

QUrl helpPageAddress() { return localizedMakerPage(QStringLiteral("/en/faq/")); }

SettingsView::SettingsView(bool given_isHelpHovering, QWidget* parent)
    : QWidget(parent), isHelpHovering(given_isHelpHovering) {
  setObjectName(QStringLiteral("SettingsView"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(kStandardPadding, kStandardPadding, kStandardPadding,
                             kStandardPadding);
  layout->setSpacing(kSpacing);
  // Takes up the spare width, which pushes both buttons to the trailing edge.
  layout->addStretch(1);
  help_ = new HelpButton(&this->isHelpHovering, this);
  layout->addWidget(help_, 0, Qt::AlignVCenter);
  connect(help_, &QAbstractButton::clicked, this, &SettingsView::openHelp);
  setting_ = new SettingButton(this);
  setting_->setFixedSize(kButtonSize);
  layout->addWidget(setting_, 0, Qt::AlignVCenter);
}

void SettingsView::openHelp() {
  openLocalizedMakerPage(QStringLiteral("/en/faq/"));
}

}  // namespace pontabo::ui
