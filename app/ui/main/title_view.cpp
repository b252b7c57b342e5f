/*
 * Builds the window's top bar as two nested rows: the outer one places the button group, the title
 * and the settings side, the inner one the two buttons of the group. The bindings are kept and
 * handed down to the child widgets, so the properties behind them must outlive the bar. The device
 * list differs: the group owns that property, and the bar starts it empty.
 */
#include "main/title_view.h"

#include <QBoxLayout>
#include <QLabel>

#include "kit/fonts.h"
#include "kit/localized.h"
#include "main/add_pop_over_view.h"
#include "main/color_from_hex.h"
#include "main/settings_view.h"
#include "main_window_frame.h"

namespace pontabo::ui {

AddView::AddView(QBindable<VideoList> given_modelArray, QBindable<int> given_tabButtonIndex,
                 QBindable<bool> given_isWebAlertPresented, QBindable<QString> given_URLStr,
                 QBindable<bool> given_sameName, const DeviceList& given_deviceArray,
                 QWidget* parent)
    : QWidget(parent),
      modelArray(given_modelArray),
      tabButtonIndex(given_tabButtonIndex),
      isWebAlertPresented(given_isWebAlertPresented),
      URLStr(given_URLStr),
      sameName(given_sameName),
      deviceArray(given_deviceArray) {
  setObjectName(QStringLiteral("AddView"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(kLeadingPadding, kTopPadding, 0, 0);
  layout->setSpacing(kSpacing);
  add_ = new ADDPopOverView({}, modelArray, tabButtonIndex, isWebAlertPresented, URLStr, sameName,
                            this);
  layout->addWidget(add_, 0, Qt::AlignVCenter);
  // The button gets the address of the member, not of the constructor's argument, so later writes
  // to deviceArray reach the property it was given.
  devices_ = new DevicesPopOverButton(false, false, &this->deviceArray, this);
  layout->addWidget(devices_, 0, Qt::AlignVCenter);
  // Takes up the spare width, so both buttons stay at the left.
  layout->addStretch(1);
}

TitleView::TitleView(QBindable<VideoList> given_modelArray, QBindable<int> given_tabButtonIndex,
                     QBindable<bool> given_isWebAlertPresented, QBindable<QString> given_URLStr,
                     QBindable<bool> given_sameName, QWidget* parent)
    : QWidget(parent),
      modelArray(given_modelArray),
      tabButtonIndex(given_tabButtonIndex),
      isWebAlertPresented(given_isWebAlertPresented),
      URLStr(given_URLStr),
      sameName(given_sameName) {
  setObjectName(QStringLiteral("TitleView"));
  setFixedHeight(MainWindowFrame::kSafeAreaTopInset + MainWindowFrame::kTitleBandHeight);
  // A child widget does not fill itself with its palette's Window colour unless this is set.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, colorFromHex(QStringLiteral("0b121f")));
  setPalette(palette);

  auto* row = new QHBoxLayout(this);
  // The margin is 25 short of the inset, so of the fixed height the row gets the band plus 25.
  row->setContentsMargins(0, MainWindowFrame::kSafeAreaTopInset - kRowRaise, 0, 0);
  row->setSpacing(kSpacing);
  add_ = new AddView(modelArray, tabButtonIndex, isWebAlertPresented, URLStr, sameName, {}, this);
  title_ = new QLabel(localized("Pontabo"), this);
  title_->setObjectName(QStringLiteral("TitleText"));
  title_->setFont(pingFangFont(17));
  title_->setAlignment(Qt::AlignCenter);
  title_->setMinimumSize(90, 19);
  palette = title_->palette();
  palette.setColor(QPalette::WindowText, defaultTextColor());
  title_->setPalette(palette);
  settings_ = new SettingsView(false, this);
  settings_->setMinimumHeight(60);
  // The sides ignore their content's width: they split the free width equally.
  for (QWidget* side : {static_cast<QWidget*>(add_), static_cast<QWidget*>(settings_)}) {
    side->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  }
  // At 900 wide with a title of 90, 900 - 90 - 2 * 8 leaves 794: each side gets 397 and the title
  // is centred on 450.
  row->addWidget(add_, 1);
  row->addWidget(title_, 0, Qt::AlignVCenter);
  row->addWidget(settings_, 1);
}

}  // namespace pontabo::ui
