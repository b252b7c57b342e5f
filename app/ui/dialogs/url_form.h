#pragma once

// What the two URL dialogs share: their layout (title band, editor, button row, a space of
// at least 10) and the two checks of the URL text.

#include <QProperty>
#include <QSize>
#include <QString>
#include <optional>

class QWidget;

namespace pontabo::ui {

class HoverFillButton;
class URLTextEditor;

// The sheet of both URL dialogs.
inline constexpr QSize kURLSheetSize{360, 360};

struct URLForm {
  URLTextEditor* editor;
  HoverFillButton* cancel;
  HoverFillButton* confirm;
};

// Lays out `dialog`: the title band with `title`, the editor bound to `text`, Cancel and the
// confirm button `confirmText`, the space; and lays the toast over it, showing "Irregular
// URL" while `isFalseUrl` is true and "Resource already exists" while it is false.
// `toastText` is the dialog's holder of that message.
URLForm buildURLForm(QWidget& dialog, const QString& title, QBindable<QString> text,
                     QBindable<bool> cancelHover, QBindable<bool> OKHover,
                     const QString& confirmText, QBindable<bool> showToast,
                     QBindable<bool> isFalseUrl, QProperty<QString>& toastText);

// The first failed check of the URL text as typed: true (irregular) when it does not begin
// with "http", case-sensitive; false (already there) when a stored URL record's address is
// the same text under canonical equivalence; nothing when both pass.
std::optional<bool> urlCheckFailure(const QString& url);

}  // namespace pontabo::ui
