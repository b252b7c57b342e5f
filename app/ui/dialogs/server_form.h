#pragma once

// The form both server dialogs show: the name field, the address row with the type's prefix,
// the extra row of SMB (domain) and FTP (encoding picker), the port row with the "Default
// Port" tick, and the checks of the fields. Add Server and Modify Server arrange these pieces
// in their own order.

#include <QProperty>
#include <QString>
#include <functional>
#include <optional>

class QBoxLayout;
class QWidget;

namespace pontabo::ui {

class CodingPopOverView;
class CustomTextField;
class HoverImageButton;

// The spaces of the form, in points.
inline constexpr int kFormMargin = 20;   // at the leading and trailing edges of each row
inline constexpr int kFieldFrameWidth = 320;
inline constexpr int kFieldFrameHeight = 20;

// The name field ("Server Name") in a frame of at most 320 by 20, centred.
CustomTextField* addNameField(QBoxLayout& layout, QWidget* parent, QBindable<QString> serverName);

// The address row: margin, the prefix (shown unchanged), 20, the address field ("IPv4 or
// server address.") taking the width and height offered, margin.
CustomTextField* addAddressRow(QBoxLayout& layout, QWidget* parent, const QString& prefix,
                               QBindable<QString> serverAddress);

// The extra row for exactly "SMB" (the domain field, "Domain(Optional)", then a space of 31)
// and "FTP" (the "Coding" tag 70 wide, 20, the encoding picker bound to `coding` and
// `showList`, then a space of 31); nothing for any other title.
void addExtraRow(QBoxLayout& layout, QWidget* parent, const QString& title,
                 QBindable<QString> domain, QBindable<QString> coding, QBindable<bool> showList);

struct PortRow {
  HoverImageButton* tick = nullptr;
  CustomTextField* field = nullptr;
  QPropertyNotifier watch;  // keep it as long as the row: it makes tick and field follow the flag
};
// The port row: margin, the tick ("tick" while `isTicking`, else "notick", 14 by 14) whose
// click runs `toggle`, "Default Port" 100 wide in "707E97", 40, the port field ("Port"),
// locked while `isTicking`, margin. `framed`: the field in a frame of at most 320 by 20
// (Modify Server) instead of taking the height offered (Add Server).
PortRow addPortRow(QBoxLayout& layout, QWidget* parent, QBindable<bool> isTicking,
                   QBindable<QString> port, bool framed, std::function<void()> toggle);

// The first failed check of name and address, as its message key; nothing when both are
// filled. Both are looked at as typed, line breaks and all.
const char* nameOrAddressFailure(const QString& serverName, const QString& serverAddress);
// The port as a number when it is one in 1 to 65535; else the message key of the failure
// ("Port format is not right." or "Port number is wrong."). An empty port is no number here:
// the dialogs deal with it before.
struct PortCheck {
  std::optional<int> number;
  const char* failure = nullptr;
};
PortCheck checkPort(const QString& port);

}  // namespace pontabo::ui
