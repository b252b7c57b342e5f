/*
 * Appends the pieces of a server form to a layout that the caller supplies, so the order of the
 * calls sets the order on screen. Text fields are bound to the caller's properties through
 * namedField, and frameAtMost decides how much room each takes in the layout. The checks at the
 * end work on plain strings and report a failure as a message key, which still has to be localised
 * for display.
 */
#include "dialogs/server_form.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "dialogs/coding_pop_over_view.h"
#include "dialogs/dialog_parts.h"
#include "dialogs/server_types.h"
#include "kit/fonts.h"
#include "kit/hover_button.h"
#include "kit/localized.h"
#include "kit/spacer.h"
#include "main/color_from_hex.h"
#include "main/custom_text_field.h"

namespace pontabo::ui {

namespace {

// The placeholder is given as a key and translated here, while the object name stays the same in
// every language.
CustomTextField* namedField(QBindable<QString> text, const char* placeholderKey,
                            const QString& objectName, QWidget* parent) {
  auto* field = new CustomTextField(text, localized(placeholderKey), parent);
  field->setObjectName(objectName);
  return field;
}

// A horizontal row with vertically centred children, starting with the leading margin.
QHBoxLayout* newRow() {
  // Created without a parent; the layout that later takes it through addLayout becomes its owner.
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  addSpacer(*row, kFormMargin);
  return row;
}

}  // namespace

CustomTextField* addNameField(QBoxLayout& layout, QWidget* parent, QBindable<QString> serverName) {
  auto* field = namedField(serverName, "Server Name", QStringLiteral("serverName"), parent);
  layout.addWidget(frameAtMost(field, kFieldFrameWidth, kFieldFrameHeight, parent), 0,
                   Qt::AlignHCenter);
  return field;
}

CustomTextField* addAddressRow(QBoxLayout& layout, QWidget* parent, const QString& prefix,
                               QBindable<QString> serverAddress) {
  auto* row = newRow();
  auto* tag = fieldTag(prefix, parent);
  tag->setObjectName(QStringLiteral("prefix"));
  row->addWidget(tag, 0, Qt::AlignVCenter);
  addSpacer(*row, 20);
  auto* field = namedField(serverAddress, "IPv4 or server address.", QStringLiteral("serverAddress"),
                           parent);
  // With no limit in either direction the slot grows with the row. The stretch of 1 here claims
  // the spare width, and the one given to the row below claims a share of the spare height.
  row->addWidget(frameAtMost(field, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX, parent), 1);
  addSpacer(*row, kFormMargin);
  layout.addLayout(row, 1);
  return field;
}

void addExtraRow(QBoxLayout& layout, QWidget* parent, const QString& title,
                 QBindable<QString> domain, QBindable<QString> coding, QBindable<bool> showList) {
  // The comparison is exact, so "smb" matches neither case. An unmatched title returns before the
  // closing spacer and leaves the layout untouched.
  if (title == QStringLiteral("SMB")) {
    auto* field = namedField(domain, "Domain(Optional)", QStringLiteral("domain"), parent);
    layout.addWidget(frameAtMost(field, kFieldFrameWidth, kFieldFrameHeight, parent), 0,
                     Qt::AlignHCenter);
  } else if (title == QStringLiteral("FTP")) {
    auto* row = newRow();
    auto* tag = fieldTag(localized("Coding"), parent, 70);
    tag->setObjectName(QStringLiteral("codingTag"));
    row->addWidget(tag, 0, Qt::AlignVCenter);
    addSpacer(*row, 20);
    auto* picker = new CodingPopOverView(coding, showList, parent);
    picker->setRoundedOutline(10, colorFromHex(QStringLiteral("4F5A6E")), 8);
    row->addWidget(picker, 0, Qt::AlignVCenter);
    addSpacer(*row, kFormMargin);
    layout.addLayout(row);
  } else {
    return;
  }
  addSpacer(layout, 31);
}

PortRow addPortRow(QBoxLayout& layout, QWidget* parent, QBindable<bool> isTicking,
                   QBindable<QString> port, bool framed, std::function<void()> toggle) {
  auto* row = newRow();
  // Holds its own copy of the bindable and reads the flag on each call, so the notifier below can
  // keep it after this function has returned.
  const auto image = [isTicking] { return QString::fromLatin1(isTicking.value() ? "tick" : "notick"); };
  auto* tick = new HoverImageButton(image(), image(), {14, 14}, localized("Default Port"), {}, parent);
  tick->setObjectName(QStringLiteral("defaultPortTick"));
  tick->setCheckable(true);
  tick->setChecked(isTicking.value());
  row->addWidget(tick, 0, Qt::AlignVCenter);
  row->addSpacing(kDefaultSpacing);
  auto* label = new QLabel(localized("Default Port"), parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(systemFont(13));
  label->setFixedWidth(100);
  label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colorFromHex(QStringLiteral("707E97")));
  label->setPalette(palette);
  row->addWidget(label, 0, Qt::AlignVCenter);
  addSpacer(*row, 40);
  auto* field = namedField(port, "Port", QStringLiteral("port"), parent);
  // Set by hand, as the notifier created below reports only later changes.
  field->setEnabled(!isTicking.value());
  // Framed limits the slot to 320 by 20 and gives the row no stretch. Otherwise the slot is
  // open-ended and the row takes a share of the spare height, as the address row does.
  const int frameWidth = framed ? kFieldFrameWidth : QWIDGETSIZE_MAX;
  const int frameHeight = framed ? kFieldFrameHeight : QWIDGETSIZE_MAX;
  row->addWidget(frameAtMost(field, frameWidth, frameHeight, parent), 1);
  addSpacer(*row, kFormMargin);
  layout.addLayout(row, framed ? 0 : 1);

  // Using the tick as context object ends the connection together with the button. The click does
  // not write the flag here; that is left to `toggle`.
  QObject::connect(tick, &QAbstractButton::clicked, tick, [toggle = std::move(toggle)] { toggle(); });
  // The tick's picture, its checked state and the field's lock follow the flag.
  return {tick, field, isTicking.addNotifier([=] {
            tick->setImages(image(), image());
            tick->setChecked(isTicking.value());
            field->setEnabled(!isTicking.value());
          })};
}

// The order decides the message: with both texts empty, the name is reported. The result points to
// a string literal, so it stays valid and must not be freed; nullptr means both are filled.
const char* nameOrAddressFailure(const QString& serverName, const QString& serverAddress) {
  if (serverName.isEmpty()) return "Server name cannot be empty.";
  if (serverAddress.isEmpty()) return "IPv4 or server name\n cannot be empty.";
  return nullptr;
}

// Text that does not parse gets the format message, while a number such as 70000 parses and then
// fails the range check. Exactly one of number and failure is set in the result.
PortCheck checkPort(const QString& port) {
  const std::optional<qint64> number = parsePortNumber(port);
  if (!number) return {std::nullopt, "Port format is not right."};
  if (!isValidPort(*number)) return {std::nullopt, "Port number is wrong."};
  // The cast loses nothing, since a valid port is far below the limit of int.
  return {static_cast<int>(*number), nullptr};
}

}  // namespace pontabo::ui
