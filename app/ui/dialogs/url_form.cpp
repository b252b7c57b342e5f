/*
 * Builds the form used by both URL dialogs and judges their text. The editor and the toast are
 * bound to properties passed in by the dialog, so the dialog steers the form by writing those
 * properties. The check is separate from the form and reports only the first failure.
 */
#include "dialogs/url_form.h"

#include <QLabel>
#include <QVBoxLayout>

#include "add_type.h"
#include "dialogs/dialog_parts.h"
#include "dialogs/url_text_editor.h"
#include "kit/localized.h"
#include "kit/spacer.h"
#include "main/toast_view.h"
#include "storage_manager.h"

namespace pontabo::ui {

namespace {

bool canonicallyEqual(const QString& a, const QString& b) {
  // Decomposing both sides makes a precomposed é (U+00E9) equal to e followed by U+0301, which a
  // plain == would tell apart.
  return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

}  // namespace

URLForm buildURLForm(QWidget& dialog, const QString& title, QBindable<QString> text,
                     QBindable<bool> cancelHover, QBindable<bool> OKHover,
                     const QString& confirmText, QBindable<bool> showToast,
                     QBindable<bool> isFalseUrl, QProperty<QString>& toastText) {
  paintDialogBackground(dialog);
  auto* content = new QVBoxLayout(&dialog);
  content->setContentsMargins(0, 0, 0, 0);
  content->setSpacing(kDefaultSpacing);
  content->addWidget(titleBand(title, &dialog));
  auto* editor = new URLTextEditor(text, &dialog);
  content->addWidget(editor, 1);
  auto [cancel, confirm] = addButtonRow(*content, &dialog, cancelHover, OKHover, confirmText);
  addSpacer(*content, 10);

  // A binding, so the message follows isFalseUrl by itself; assigning a value to toastText would
  // remove it.
  toastText.setBinding([isFalseUrl] {
    return isFalseUrl.value() ? localized("Irregular URL") : localized("Resource already exists");
  });
  toast(&dialog, showToast, &toastText, kToastSeconds);
  return {editor, cancel, confirm};
}

std::optional<bool> urlCheckFailure(const QString& url) {
  if (!url.startsWith(QStringLiteral("http"))) return true;
  for (const auto& stored : StorageManager().loadResources(AddType::kURL)) {
    if (canonicallyEqual(stored->address, url)) return false;
  }
  return std::nullopt;
}

}  // namespace pontabo::ui
