/*
 * Edits a server record through working copies: the fields are loaded from the record into
 * properties, the rows edit those, and only passed checks let them be written back. The write-back
 * updates the record first, because the engine call reads its cleaned values, then moves the
 * record to the end of the list, saves and signals. A cancelled or failed edit leaves the record
 * as it was.
 */
#include "dialogs/web_smb_edit_view.h"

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
#include "storage_manager.h"

namespace pontabo::ui {

WebSMBEditView::WebSMBEditView(int protocolType, VideoListModelPtr record,
                               QBindable<VideoList> list, const QString& prefixText,
                               const QString& titleText, QBindable<bool> presented,
                               bool toastShown, const QString& message,
                               const QString& codingName, bool listShown, bool cancelHovered,
                               bool OKHovered, QWidget* parent)
    : QWidget(parent), iProtocolType(protocolType), model(std::move(record)), modelArr(list),
      prefix(prefixText), title(titleText), isWebAlertPresented(presented),
      showToast(toastShown), toastMessage(message), coding(codingName), showList(listShown),
      cancelHover(cancelHovered), OKHover(OKHovered) {
  setObjectName(QStringLiteral("WebSMBEditView"));
  paintDialogBackground(*this);

  auto* content = new QVBoxLayout(this);
  content->setContentsMargins(0, 0, 0, 0);
  content->setSpacing(0);
  content->addWidget(titleBand(localized("Modify Server") + u'(' + title.value() + u')', this));
  addSpacer(*content, 32);
  addNameField(*content, this, &serverName);
  addSpacer(*content, 31);
  addAddressRow(*content, this, prefix.value(), &serverAddress);
  addSpacer(*content, 30);
  addExtraRow(*content, this, title.value(), &domain, &coding, &showList);
  portRow_ = addPortRow(*content, this, &isTicking, &port, true, [this] { toggleDefaultPort(); });
  addSpacer(*content, 20);
  auto [cancel, modify] = addButtonRow(*content, this, &cancelHover, &OKHover, localized("Modify"));
  addSpacer(*content, 20);

  connect(cancel, &QAbstractButton::clicked, this, [this] { isWebAlertPresented.setValue(false); });
  connect(modify, &QAbstractButton::clicked, this, &WebSMBEditView::modifyServer);
  toast(this, &showToast, &toastMessage, kToastSeconds);
  loadFieldsFromModel();
}

void WebSMBEditView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Reads the record again at each show, so the fields start from its present values and drop text
  // left unsaved.
  loadFieldsFromModel();
}

void WebSMBEditView::toggleDefaultPort() {
  // Tested before the flip: false means the tick is turning on, which discards a typed port.
  if (!isTicking) port = defaultPort(title);
  isTicking = !isTicking;
}

void WebSMBEditView::loadFieldsFromModel() {
  serverName = model->name;
  serverAddress = model->address;
  port = model->port;
  coding = model->coding;
  domain = model->domain;
}

void WebSMBEditView::fail(const char* messageKey) {
  toastMessage = localized(messageKey);
  showToast = true;
}

void WebSMBEditView::modifyServer() {
  if (const char* failure = nameOrAddressFailure(serverName, serverAddress)) return fail(failure);
  // An empty port is an error here; it is not replaced by the default.
  if (port.value().isEmpty()) return fail("Port cannot be empty.");
  const PortCheck checked = checkPort(port);
  if (checked.failure) return fail(checked.failure);

  isWebAlertPresented.setValue(false);
  // For protocol type 2 the coding travels in the domain, so this must come before model->domain
  // is set.
  if (iProtocolType == 2) domain = coding.value();
  model->address = withoutLineBreaks(serverAddress);
  model->name = withoutLineBreaks(serverName);
  model->domain = withoutLineBreaks(domain);
  // When the id does not fit, the cast to int is skipped along with the engine call; the record
  // and the list are still updated.
  if (fitsEngineId(model->lID)) {
    CppWrapper().modMediaSerWithID(static_cast<int>(model->lID), iProtocolType, model->name,
                                   model->address, *checked.number, model->domain);
  }
  model->port = port;
  model->coding = coding;

  // The record goes to the end: found as the very object, else as the first with its id.
  VideoList list = modelArr.value();
  qsizetype at = list.indexOf(model);
  if (at < 0) {
    const auto sameId = [this](const VideoListModelPtr& r) { return r->lID == model->lID; };
    at = std::find_if(list.cbegin(), list.cend(), sameId) - list.cbegin();
    // A failed search yields the list's size, say 4 in a list of 4, which would pass the test
    // below and be an invalid index.
    if (at == list.size()) at = -1;
  }
  if (at >= 0) {
    list.removeAt(at);
    // Appends the edited object, not the one found, so a different object with the same id is
    // replaced: [A, B, C] with B edited becomes [A, C, B].
    list.append(model);
  }
  modelArr.setValue(list);
  StorageManager().saveResources(modelArr.value(), AddType::kServer);
  emit recordChanged();
}

}  // namespace pontabo::ui
