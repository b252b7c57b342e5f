/*
 * Changes the address of an existing URL record in two places: the object the caller passed in,
 * and the matching records read back from storage. The stored list is loaded afresh and matched by
 * lID, so it does not matter whether its entries are the caller's object. Confirming runs the
 * check, lowers the sheet's flag, updates both, saves, and only then emits the signal.
 */
#include "dialogs/url_edit_view.h"

#include "CppWrapper.h"
#include "add_type.h"
#include "dialogs/dialog_parts.h"
#include "dialogs/url_form.h"
#include "kit/hover_button.h"
#include "kit/localized.h"
#include "storage_manager.h"

namespace pontabo::ui {

URLEditView::URLEditView(VideoListModelPtr record, QBindable<bool> shown, bool toastShown,
                         const QString& url, bool falseUrl, bool cancelHovered, bool OKHovered,
                         QWidget* parent)
    : QWidget(parent), model(std::move(record)), showingEdit(shown), showToast(toastShown),
      urlStr(url), isFalseUrl(falseUrl), cancelHover(cancelHovered), OKHover(OKHovered) {
  setObjectName(QStringLiteral("URLEditView"));
  const URLForm form = buildURLForm(*this, localized("Edit URL"), &urlStr, &cancelHover,
                                    &OKHover, localized("Modify"), &showToast, &isFalseUrl,
                                    toastText_);
  connect(form.cancel, &QAbstractButton::clicked, this, [this] { showingEdit.setValue(false); });
  connect(form.confirm, &QAbstractButton::clicked, this, &URLEditView::modify);
}

void URLEditView::modify() {
  if (const std::optional<bool> irregular = urlCheckFailure(urlStr)) {
    isFalseUrl = *irregular;
    showToast = true;
    return;
  }
  showingEdit.setValue(false);
  modifyURL();
}

void URLEditView::modifyURL() {
  const QString url = withoutLineBreaks(urlStr);
  model->address = url;
  model->name = model->address;
  StorageManager storage;
  VideoList stored = storage.loadResources(AddType::kURL);
  for (const auto& record : stored) {
    if (record->lID != model->lID) continue;
    // The id is narrowed to int for the engine; a record that fails this test skips just the
    // engine call and still takes the new address and name.
    if (fitsEngineId(record->lID))
      CppWrapper().modHttpResource(static_cast<int>(record->lID), model->address);
    record->address = url;
    record->name = url;
  }
  storage.saveResources(stored, AddType::kURL);
  emit recordChanged();
}

}  // namespace pontabo::ui
