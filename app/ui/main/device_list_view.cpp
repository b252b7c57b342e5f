/*
 * Draws the DEVICES button, merges the engine's headsets into the shared list and shows that list
 * as rows with switches. A press refreshes the list, and the pop-over builds a DeviceListView on
 * the same bindable. The view listens to that bindable, so an appended headset or a switched entry
 * reaches the screen through showEntries. A row does not redraw its own state: toggle puts a new
 * entry in the list, and the view answers with a new row.
 */
#include "main/device_list_view.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

#include "CppWrapper.h"
#include "console_output.h"
#include "kit/fonts.h"
#include "kit/hover_button.h"
#include "kit/localized.h"
#include "kit/named_image.h"
#include "kit/pop_over.h"
#include "kit/spacer.h"
#include "main/color_from_hex.h"
#include "main/diagnostic_text.h"
#include "resource_adding.h"

namespace pontabo::ui {

namespace {

constexpr int kLabelSpacing = 8;
constexpr QSize kArrowSize{12, 6};

// The "DEVICES" label: the text, then the arrow, white while hovered.
class DevicesLabelButton final : public HoverButton {
 public:
  DevicesLabelButton(QBindable<bool> hover, QWidget* parent)
      : HoverButton(labelSize(), hover, parent) {
    setObjectName(QStringLiteral("DevicesButton"));
    setText(localized("DEVICES"));
    setFont(title3Font());
    setCursor(Qt::ArrowCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    painter.setFont(font());
    painter.setPen(isHovering() ? QColor(Qt::white) : colorFromHex(QStringLiteral("BBBBBB")));
    painter.drawText(QRect(0, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    const QRectF arrow(textWidth + kLabelSpacing, (height() - kArrowSize.height()) / 2.0,
                       kArrowSize.width(), kArrowSize.height());
    drawNamedImage(painter,
                   isHovering() ? QStringLiteral("downArrow_white") : QStringLiteral("downArrow"),
                   arrow);
  }

 private:
  // Static because the base constructor needs the size before this object exists. It must measure
  // as paintEvent does: a text 70 wide gives 70 + 8 + 12 = 90, with the arrow drawn from 78 to 90.
  static QSize labelSize() {
    const QFontMetrics metrics(title3Font());
    return {metrics.horizontalAdvance(localized("DEVICES")) + kLabelSpacing + kArrowSize.width(),
            metrics.height()};
  }
};

void setTextColor(QLabel& label, const QColor& color) {
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, color);
  label.setPalette(palette);
}

}  // namespace

void refreshDeviceList(QBindable<DeviceList> deviceArray) {
  printLine(listText(CppWrapper().GetAllDeviceGuid(), true));
  DeviceList list = deviceArray.value();
  for (const QString& guid : CppWrapper().GetAllDeviceGuid()) {
    const QString name = CppWrapper().GetDeviceName(guid);
    const bool banned = CppWrapper().IsBanned(guid);
    const bool disconnected = CppWrapper().IsDisconnected(guid);
    // Searches the growing copy, so of two new guids that report the same name in one pass only
    // the first is added.
    const bool listed = std::any_of(list.cbegin(), list.cend(), [&](const DeviceModelPtr& entry) {
      return canonicallyEqual(entry->deviceName, name);
    });
    if (listed) continue;
    list.append(std::make_shared<DeviceModel>(name, guid, !banned, disconnected));
  }
  deviceArray.setValue(list);
}

// Three entries give 40 * 3 + 20 = 140; the extra 20 goes to the stretches above and below the
// rows, 10 each.
QSize devicePopOverSize(qsizetype n) {
  if (n == 0) return {190, 60};
  return {310, DeviceListView::kRowHeight * static_cast<int>(n) + 20};
}

DevicesPopOverButton::DevicesPopOverButton(bool given_showingPopupA, bool given_isHovering,
                                           QBindable<DeviceList> given_deviceArray, QWidget* parent)
    : QWidget(parent),
      showingPopupA(given_showingPopupA),
      isHovering(given_isHovering),
      deviceArray(given_deviceArray) {
  setObjectName(QStringLiteral("DevicesPopOverButton"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  button_ = new DevicesLabelButton(&this->isHovering, this);
  layout->addWidget(button_, 0, Qt::AlignVCenter);
  popOver_ = new PopOverPresenter(button_, &this->showingPopupA, devicePopOverSize(0),
                                  [this] { return new DeviceListView(this->deviceArray); });
  connect(button_, &QAbstractButton::clicked, this, &DevicesPopOverButton::press);
}

DevicesPopOverButton::~DevicesPopOverButton() = default;

// The size is derived from the refreshed list, so the refresh comes first, and the flag that opens
// the pop-over is flipped last. Closing takes the same path and refreshes as well.
void DevicesPopOverButton::press() {
  refreshDeviceList(deviceArray);
  popOver_->setContentSize(devicePopOverSize(deviceArray.value().size()));
  showingPopupA = !showingPopupA.value();
}

DeviceListView::DeviceListView(QBindable<DeviceList> given_deviceArray, QWidget* parent)
    : QWidget(parent), deviceArray(given_deviceArray) {
  setObjectName(QStringLiteral("DeviceListView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // A notifier reports later changes only, so the first filling is a direct call.
  showEntries();
  listWatch_ = this->deviceArray.addNotifier([this] { showEntries(); });
}

// Reconciles the rows with the list: rows of unchanged entries are reused, the rest retired, and
// the layout is rebuilt in list order.
void DeviceListView::showEntries() {
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  const DeviceList list = deviceArray.value();
  if (list.isEmpty()) {
    if (empty_) return;
    empty_ = new QWidget(this);
    auto* row = new QHBoxLayout(empty_);
    row->setContentsMargins(0, 0, 0, 0);
    addSpacer(*row, 13);
    auto* warning = new QLabel(empty_);
    warning->setFixedSize(18, 18);
    warning->setPixmap(namedPixmap(QStringLiteral("warning"), {18, 18}, devicePixelRatioF()));
    row->addWidget(warning);
    addSpacer(*row, 11);
    auto* text = new QLabel(localized("No connected devices"), empty_);
    text->setObjectName(QStringLiteral("NoDevicesText"));
    text->setFont(systemFont(16));
    setTextColor(*text, colorFromHex(QStringLiteral("536381")));
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The pop-over stays 190 wide: a text wider than its share wraps instead of being cut.
    text->setWordWrap(true);
    // Of the 190 width, 13 + 18 + 11 + 13 = 55 is spoken for, which leaves 135 to the text.
    row->addWidget(text, 1);
    addSpacer(*row, 13);
    layout->addWidget(empty_);
    empty_->show();
    return;
  }
  delete empty_;
  empty_ = nullptr;
  // Rows are kept by their entry: a replaced entry gets a new row.
  QHash<const DeviceModel*, deviceListRow*> kept;
  for (const DeviceModelPtr& entry : list) {
    // take removes the row from rows_, so what remains there after the loop belongs to entries no
    // longer in the list. The raw pointer works as a key because each row holds its entry alive,
    // so the address cannot be reused meanwhile.
    deviceListRow* row = rows_.take(entry.get());
    if (!row) {
      row = new deviceListRow(entry, deviceArray, this);
      row->setFixedHeight(kRowHeight);
    }
    kept.insert(entry.get(), row);
  }
  // Later: the row whose switch replaced its entry is still in its action. Its place keeps
  // the focus, so that the keyboard stays on the switch just pressed.
  int focusedPlace = -1;
  for (deviceListRow* gone : std::as_const(rows_)) {
    // Read before hide, which would move the focus away. The index counts the leading stretch, so
    // the second row is place 2, and the rebuilt layout has the same numbering.
    if (gone->isAncestorOf(focusWidget())) focusedPlace = layout->indexOf(gone);
    gone->hide();
    gone->deleteLater();
  }
  rows_ = kept;
  while (layout->count() > 0) delete layout->takeAt(0);
  layout->addStretch(1);
  QWidget* previous = nullptr;
  for (const DeviceModelPtr& entry : list) {
    deviceListRow* row = rows_.value(entry.get());
    layout->addWidget(row);
    row->show();  // at once, also in a pop-over that is open
    // Tab goes down the list, also past rows made later than those below them.
    if (previous) setTabOrder(previous, row->switchButton());
    previous = row->switchButton();
  }
  layout->addStretch(1);
  // With focusedPlace still -1 itemAt returns null, and no focus is moved.
  QLayoutItem* place = layout->itemAt(focusedPlace);
  if (auto* row = place ? qobject_cast<deviceListRow*>(place->widget()) : nullptr)
    row->switchButton()->setFocus(Qt::OtherFocusReason);
}

deviceListRow::deviceListRow(DeviceModelPtr given_deviceModel,
                             QBindable<DeviceList> given_deviceArray, QWidget* parent)
    : QWidget(parent), deviceModel(std::move(given_deviceModel)), deviceArray(given_deviceArray) {
  setObjectName(QStringLiteral("DeviceRow"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  addSpacer(*layout, 5);
  auto* name = new QLabel(this->deviceModel->deviceName, this);
  name->setObjectName(QStringLiteral("DeviceName"));
  // 5 + 245 + 45 + 15 = 310, the width devicePopOverSize gives; a change to one part has to be
  // balanced in another.
  name->setFixedSize(245, 15);
  name->setFont(systemFont(16));
  setTextColor(*name, colorFromHex(QStringLiteral("333333"), 0.8));
  layout->addWidget(name);
  const QString image = this->deviceModel->isON ? QStringLiteral("on") : QStringLiteral("off");
  switch_ = new HoverImageButton(image, image, {45, 24}, localized("Admitted"), {}, this);
  switch_->setObjectName(QStringLiteral("DeviceSwitch"));
  switch_->setKeepAspect(true);
  switch_->setCheckable(true);
  // Set before the connection below is made, so showing the initial state does not run toggle and
  // ban anything.
  switch_->setChecked(this->deviceModel->isON);
  switch_->setAccessibleDescription(this->deviceModel->deviceName);
  layout->addWidget(switch_);
  addSpacer(*layout, 15);
  // Toggled, not clicked: assistive technologies' toggle action switches it without a click.
  connect(switch_, &QAbstractButton::toggled, this, &deviceListRow::toggle);
}

void deviceListRow::toggle() {
  DeviceList list = deviceArray.value();
  // Compares pointers; once the entry has been replaced, the old row finds nothing and a further
  // toggle does nothing.
  const qsizetype index = list.indexOf(deviceModel);
  if (index < 0) return;
  const DeviceModelPtr entry = list.at(index);
  // An admitted entry has wasOn true, so BanDevice gets true and the new entry has isON false.
  const bool wasOn = entry->isON;
  entry->isON = !wasOn;
  CppWrapper().BanDevice(entry->guid, wasOn);
  // A new object is needed: a list with the same pointers compares equal to the old one, so a
  // property would report no change and the view would keep the old row.
  list[index] =
      std::make_shared<DeviceModel>(entry->deviceName, entry->guid, !wasOn, entry->isDisconn);
  // Runs showEntries at once when the view listens, which retires this row; deferred deletion
  // keeps it alive until toggle has returned.
  deviceArray.setValue(list);
}

}  // namespace pontabo::ui
