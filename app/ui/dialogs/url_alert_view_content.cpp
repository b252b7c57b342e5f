/*
 * Takes a typed URL through the check into the shared list. The form's editor writes straight into
 * this dialog's property, so confirming reads no widget. After a passed check the sheet's flag
 * falls first, then the record is made and the list is published and saved.
 */
#include "dialogs/url_alert_view_content.h"

#include "add_type.h"
#include "dialogs/dialog_parts.h"
#include "dialogs/url_form.h"
#include "kit/hover_button.h"
#include "kit/localized.h"
#include "resource_adding.h"
#include "storage_manager.h"

namespace pontabo::ui {

URLAlertViewContent::URLAlertViewContent(QBindable<VideoList> list, QBindable<bool> shown,
                                         bool cancelHovered, bool OKHovered, bool toastShown,
                                         bool falseUrl, QWidget* parent)
    : QWidget(parent), modelArray(list), showingAlert(shown), cancelHover(cancelHovered),
      OKHover(OKHovered), showToast(toastShown), isFalseUrl(falseUrl) {
  setObjectName(QStringLiteral("URLAlertViewContent"));
  const URLForm form = buildURLForm(*this, localized("ADD URL"), &URLStr, &cancelHover, &OKHover,
                                    localized("Add"), &showToast, &isFalseUrl, toastText_);
  connect(form.cancel, &QAbstractButton::clicked, this, [this] { showingAlert.setValue(false); });
  connect(form.confirm, &QAbstractButton::clicked, this, &URLAlertViewContent::add);
}

void URLAlertViewContent::add() {
  // A filled optional means failure whichever bool it holds, so presence is tested first; the bool
  // picks the message and is set before the toast rises.
  if (const std::optional<bool> irregular = urlCheckFailure(URLStr)) {
    isFalseUrl = *irregular;
    showToast = true;
    return;
  }
  showingAlert.setValue(false);
  addURL();
}

void URLAlertViewContent::addURL() {
  URLStr = withoutLineBreaks(URLStr);
  // This is a copy; observers of the bound list see the new record only after setValue().
  VideoList list = modelArray.value();
  list.append(makeURLModel(URLStr));
  modelArray.setValue(list);
  StorageManager().saveResources(modelArray.value(), AddType::kURL);
}

}  // namespace pontabo::ui
