/*
 * Builds the upper half of the settings sheet once, from top to bottom: the header bar, the
 * product row with the version column in it, and the separator. The constructor calls header and
 * productRow, and productRow calls versionColumn; each returns a widget without a parent that the
 * layout it is added to takes over. The version texts are fixed at that moment, and afterwards
 * only the close and update buttons do anything. Closing goes through showingAlert, which belongs
 * to whoever opened the sheet.
 */
#include "dialogs/setting_top_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/setting_style.h"
#include "kit/fonts.h"
#include "kit/hover_button.h"
#include "kit/localized.h"
#include "kit/maker_page.h"
#include "kit/named_image.h"
#include "kit/spacer.h"
#include "main/color_from_hex.h"
#include "pre_view_model.h"
#include "version_compare.h"

namespace pontabo::ui {

namespace {

QColor columnText(double opacity) { return colorFromHex(QStringLiteral("ECF2FE"), opacity); }

// The line expands sideways to fill its column while its height stays that of the text. The name
// becomes the objectName by which the line can be found.
QLabel* columnLine(const QString& text, double opacity, int points, const char* name) {
  QLabel* label = settingText(text, columnText(opacity), points);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return label;
}

}  // namespace

SettingTopView::SettingTopView(QBindable<bool> showing, QWidget* parent)
    : QWidget(parent), showingAlert(showing) {
  setObjectName(QStringLiteral("SettingTopView"));
  paintSheetBackground(*this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(header());
  addSpacer(*column);
  column->addWidget(productRow());
  addSpacer(*column);
  column->addWidget(settingSeparator(), 0, Qt::AlignHCenter);
  addSpacer(*column);
}

QWidget* SettingTopView::header() {
  auto* bar = new QWidget;
  bar->setFixedHeight(42);
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Window, colorFromHex(QStringLiteral("707E97")));
  bar->setPalette(palette);
  bar->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The sides balance: 141 on the left equals 104 + 12 + 25 on the right, so the title is centred
  // in the bar. At a width of 360 that leaves 78 for the title; a change to the close button or
  // its margin has to be made up in one of the spacers.
  addSpacer(*row, 141);
  QLabel* title = settingText(localized("SETTINGS"), colorFromHex(QStringLiteral("1D232F")), 16);
  title->setAlignment(Qt::AlignCenter);
  // Centred between equal sides; a longer translation may use them.
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(title, 1);
  addSpacer(*row, 104);
  // The same picture is passed for both states, so only the opacities set below can tell them
  // apart.
  auto* close = new HoverImageButton(QStringLiteral("grayClose"), QStringLiteral("grayClose"),
                                     QSize(12, 12), localized("Close"), &hoverOnClose);
  close->setObjectName(QStringLiteral("Close"));
  close->setKeepAspect(true);
  close->setOpacities(1.0, 0.7);
  // The view does not close itself; it only writes the flag, and the opener's presenter reacts to
  // it.
  connect(close, &QAbstractButton::clicked, this, [this] { showingAlert.setValue(false); });
  row->addWidget(close);
  addSpacer(*row, 25);
  return bar;
}

QWidget* SettingTopView::productRow() {
  auto* product = new QWidget;
  auto* row = new QHBoxLayout(product);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  addSpacer(*row, 40);
  auto* logo = new QLabel;
  logo->setObjectName(QStringLiteral("Logo"));
  logo->setFixedSize(66, 66);
  // Made once, for the pixel ratio the view has while it is being built.
  logo->setPixmap(namedPixmap(QStringLiteral("logo"), QSize(66, 66), devicePixelRatioF()));
  row->addWidget(logo);
  addSpacer(*row, 30);
  // With stretch 1 the column gets what the fixed parts leave: 360 - (40 + 66 + 30 + 40) = 184.
  row->addWidget(versionColumn(), 1);
  addSpacer(*row, 40);
  return product;
}

QWidget* SettingTopView::versionColumn() {
  auto* lines = new QWidget;
  auto* column = new QVBoxLayout(lines);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(columnLine(localized("Dalumo Player"), 0.8, 14, "PlayerName"));
  // A translation of this text has to keep the "%1", or the version number has no place to go.
  column->addWidget(columnLine(localized("Version:%1").arg(VersionCompare::shared().localVersion),
                               0.8, 12, "VersionLine"));
  // With no new version the column ends after its third line, so "UpToDate" and "Update" never
  // exist together.
  if (!PreViewModel::shared().newVersionAvail) {
    column->addWidget(columnLine(localized("Up to date"), 0.4, 12, "UpToDate"));
    return lines;
  }
  auto* status = new QHBoxLayout;
  status->setSpacing(6);
  // columnLine makes the label expanding, which would push the button away from the text, so a
  // fixed width is set next. At 98 the line needs 98 + 6 + 77 = 181 of the column's 184.
  QLabel* out = columnLine(localized("New version out."), 0.4, 12, "NewVersionOut");
  // 98 wide, or as wide as its text needs in the desktop's font.
  out->setFixedWidth(qMax(98, out->fontMetrics().horizontalAdvance(out->text()) + 1));
  status->addWidget(out);
  auto* update = new HoverFillButton(localized("Update"), standardBlue(), QSize(77, 20), 4);
  update->setObjectName(QStringLiteral("Update"));
  update->setOpacities(1.0, 1.0);
  update->setFont(systemFont(12));
  update->setTextColor(Qt::white);
  connect(update, &QAbstractButton::clicked, this,
          [] { openLocalizedMakerPage(QStringLiteral("/en/download/")); });
  status->addWidget(update);
  // Takes up the width left over, so the button stays next to the text.
  status->addStretch();
  column->addLayout(status);
  return lines;
}

}  // namespace pontabo::ui
