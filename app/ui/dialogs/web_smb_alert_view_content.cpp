/*
 * Collects the fields of a new server in properties that the form rows are bound to, then turns
 * them into an engine registration and a list record. The port gets the type's default at
 * construction, on show and again before the check, so an empty field is filled rather than
 * reported. Adding runs in a fixed order: checks, closing, clean-up of the texts, registration,
 * record, save; the record needs the id that registration returns.
 */
#include "dialogs/web_smb_alert_view_content.h"

#include <QLabel>
#include <QVBoxLayout>

#include "CppWrapper.h"
#include "add_type.h"
#include "dialogs/dialog_parts.h"
#include "dialogs/server_types.h"
#include "kit/hover_button.h"
#include "kit/localized.h"
#include "kit/spacer.h"
#include "main/toast_view.h"
#include "resource_adding.h"
#include "storage_manager.h"

namespace pontabo::ui {

WebSMBAlertViewContent::WebSMBAlertViewContent(const QString& codingName,
                                               QBindable<VideoList> list,
                                               const QString& prefixText,
                                               const QString& titleText,
                                               QBindable<bool> presented, bool toastShown,
                                               const QString& message, bool listShown,
                                               bool cancelHovered, bool OKHovered,
                                               QWidget* parent)
    : QWidget(parent), coding(codingName), modelArray(list), prefix(prefixText),
      title(titleText), isWebAlertPresented(presented), showToast(toastShown),
      toastMessage(message), showList(listShown), cancelHover(cancelHovered),
      OKHover(OKHovered) {
  setObjectName(QStringLiteral("WebSMBAlertViewContent"));
  paintDialogBackground(*this);

  auto* content = new QVBoxLayout(this);
  content->setContentsMargins(0, 0, 0, 0);
  content->setSpacing(0);
  content->addWidget(titleBand(localized("Add Server") + u'(' + title.value() + u')', this));
  addSpacer(*content, 32);
  addNameField(*content, this, &serverName);
  addSpacer(*content, 31);
  addAddressRow(*content, this, prefix.value(), &serverAddress);
  addSpacer(*content, 31);
  addExtraRow(*content, this, title.value(), &domain, &coding, &showList);
  portRow_ = addPortRow(*content, this, &isTicking, &port, false, [this] { toggleDefaultPort(); });
  addSpacer(*content, 20);
  auto [cancel, add] = addButtonRow(*content, this, &cancelHover, &OKHover, localized("Add"));
  addSpacer(*content, 20);

  connect(cancel, &QAbstractButton::clicked, this, [this] { isWebAlertPresented.setValue(false); });
  connect(add, &QAbstractButton::clicked, this, &WebSMBAlertViewContent::addServer);
  toast(this, &showToast, &toastMessage, kToastSeconds);
  fillDefaultPortIfEmpty();
}

void WebSMBAlertViewContent::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  fillDefaultPortIfEmpty();
}

void WebSMBAlertViewContent::toggleDefaultPort() {
  // isTicking still holds the old state: false means the tick is turning on, so a typed port is
  // overwritten; from true the port stays as it is.
  if (!isTicking) port = defaultPort(title);
  isTicking = !isTicking;
}

void WebSMBAlertViewContent::fillDefaultPortIfEmpty() {
  if (port.value().isEmpty()) port = defaultPort(title);
}

void WebSMBAlertViewContent::fail(const char* messageKey) {
  // Takes the untranslated key. The text is set before the flag, so the toast rises with the new
  // message.
  toastMessage = localized(messageKey);
  showToast = true;
}

void WebSMBAlertViewContent::addServer() {
  if (const char* failure = nameOrAddressFailure(serverName, serverAddress)) return fail(failure);
  if (port.value().isEmpty()) port = defaultPort(title);
  const PortCheck checked = checkPort(port);
  // Must return before the registration below, which dereferences checked.number.
  if (checked.failure) return fail(checked.failure);

  isWebAlertPresented.setValue(false);
  // For FTP the domain carries the coding, so with coding "UTF-8" both the engine and the record
  // get "UTF-8" as domain. This must precede the registration.
  if (title.value() == QStringLiteral("FTP")) domain = coding.value();
  // Stripped in the properties themselves, so the engine and the record get the same texts.
  serverAddress = withoutLineBreaks(serverAddress);
  serverName = withoutLineBreaks(serverName);
  domain = withoutLineBreaks(domain);
  const int id = CppWrapper().AddMediaServerWithiProtocolType(title, serverName, serverAddress,
                                                              *checked.number, domain);
  VideoList list = modelArray.value();
  // The record keeps the port as text, while the engine got the parsed number.
  list.append(makeServerModel(serverName, serverAddress, AddType::kServer + title.value(), domain,
                              port, coding, id));
  modelArray.setValue(list);
  StorageManager().saveResources(modelArray.value(), AddType::kServer);
}

}  // namespace pontabo::ui
