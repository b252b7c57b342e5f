/*
 * Shows one record of the resource list as a row with a thumbnail, one or two text lines and
 * buttons that appear on hover, and carries out the buttons' actions. Hovering and the edit sheet
 * are driven by flags in a ListRowState: events and clicks set a flag, and a notifier or the sheet
 * presenter reacts to it. The edit dialog reports changes to showRecord, which reads the record
 * again. Deleting goes through the shared list, the engine and the stored list, in that order.
 */
#include "main/list_row.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <limits>

#include "CppWrapper.h"
#include "add_type.h"
#include "dialogs/server_types.h"
#include "dialogs/url_edit_view.h"
#include "dialogs/url_form.h"
#include "dialogs/web_smb_edit_view.h"
#include "file_manager.h"
#include "kit/fonts.h"
#include "kit/hover_button.h"
#include "kit/localized.h"
#include "kit/named_image.h"
#include "kit/sheet.h"
#include "main/color_from_hex.h"
#include "storage_manager.h"

namespace pontabo::ui {
namespace {

// The address line's prefix of each server type.
std::optional<QString> addressPrefixOf(const QString& type) {
  static const QList<std::pair<QString, QString>> prefixes{
      {AddType::kServerSMB, QStringLiteral("smb://")},
      {AddType::kServerFTP, QStringLiteral("ftp://")},
      {AddType::kServerSFTP, QStringLiteral("sftp://")},
      {AddType::kServerWebDAV, QStringLiteral("(WebDAV)http://")},
      {AddType::kServerWebDAVS, QStringLiteral("(WebDAVS)https://")},
  };
  for (const auto& [tag, prefix] : prefixes)
    if (tag == type) return prefix;
  return std::nullopt;
}

bool isLocal(const QString& type) { return type == AddType::kFile || type == AddType::kFolder; }

// Stored image bytes win when they decode; otherwise the named image is used. A null pixmap means
// neither is available, and paintEvent then leaves the thumbnail out.
QPixmap thumbnailOf(const VideoListModel& record, qreal dpr) {
  QImage decoded;
  if (!record.image.isEmpty() && decoded.loadFromData(record.image)) return QPixmap::fromImage(decoded);
  if (namedImageSize(record.imageName).isEmpty()) return {};
  return namedPixmap(record.imageName, ListRow::kThumbnailSize, dpr);
}

QLabel* makeLine(const QString& objectName, QWidget* parent) {
  auto* line = new QLabel(parent);
  line->setObjectName(objectName);
  line->setFont(systemFont(16));
  QPalette palette = line->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1.0f));
  line->setPalette(palette);
  line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Without this QLabel guesses the format, and a name that looks like markup would be rendered as
  // rich text.
  line->setTextFormat(Qt::PlainText);
  return line;
}

}  // namespace

EditSheet editSheetFor(const QString& type, int currentTab) {
  // The selected tab decides here, not the type: on the URL tab the record's type is not looked
  // at.
  if (currentTab == 1) return {true, 0, {}, {}, kURLSheetSize};
  const ServerType& server = serverTypeOfRecord(type);
  return {false, server.protocolCode, server.prefix, server.title, server.modifySheetSize};
}

QWidget* buildEditDialog(const EditSheet& sheet, const VideoListModelPtr& model,
                         QBindable<VideoList> modelArray, QBindable<bool> showEditView) {
  if (sheet.isURL)
    return new URLEditView(model, showEditView, false, model->address, false, false, false);
  return new WebSMBEditView(sheet.protocolCode, model, modelArray, sheet.prefix, sheet.title,
                            showEditView, false, {}, QStringLiteral("UTF-8"), false, false, false);
}

std::optional<QString> addressLineOf(const VideoListModel& record) {
  const auto prefix = addressPrefixOf(record.type);
  if (!prefix) return std::nullopt;
  return *prefix + record.address + u':' + record.port;
}

// Files and folders share one stored list under kFile. Server types are recognised by their common
// beginning, and an unknown type has no list.
std::optional<QString> storedListOf(const QString& type) {
  if (isLocal(type)) return AddType::kFile;
  if (type == AddType::kURL) return AddType::kURL;
  if (type.startsWith(AddType::kServer)) return AddType::kServer;
  return std::nullopt;
}

std::optional<int> engineIdOf(qint64 lID) {
  // Out of range gives no id: 2147483648 cast to 32 bits would become another number, and the
  // engine could act on the wrong resource.
  if (lID < std::numeric_limits<int32_t>::min() || lID > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int>(lID);
}

// The flags refer into state_, so it has to be initialised before them. A caller that passes a
// state shares its flags with this row.
ListRow::ListRow(VideoListModelPtr record, QBindable<VideoList> list, bool editShown,
                 QBindable<int> tab, QWidget* parent, std::shared_ptr<ListRowState> state)
    : QWidget(parent), model(std::move(record)),
      state_(state ? std::move(state) : std::make_shared<ListRowState>()),
      hovering(state_->hovering), modelArray(list), showEditView(state_->showEditView),
      hoveringOnRefresh(state_->hoveringOnRefresh),
      hoveringOnEnterLocation(state_->hoveringOnEnterLocation),
      hoveringOnDelete(state_->hoveringOnDelete), hoveringOnEdit(state_->hoveringOnEdit),
      currentTab(tab) {
  setObjectName(QStringLiteral("ListRow"));
  setFixedHeight(kHeight);
  setAttribute(Qt::WA_Hover);
  // Only ever opens: editShown false leaves a sheet that the passed state shows as open.
  if (editShown) showEditView = true;
  nameLine_ = makeLine(QStringLiteral("nameLine"), this);
  showRecord();

  // Buttons follow the type at construction: a folder gets refresh, reveal and delete, a file
  // reveal and delete, anything else edit and delete. showRecord does not revisit the choice.
  const QString& type = model->type;
  if (type == AddType::kFolder)
    refresh_ = makeButton("refresh", "refresh-h", "Refresh", "refreshButton", hoveringOnRefresh,
                          &ListRow::refreshAction);
  if (isLocal(type))
    reveal_ = makeButton("openPath", "open-h", "Reveal in file manager", "revealButton",
                         hoveringOnEnterLocation, &ListRow::revealInFinderAction);
  else
    edit_ = makeButton("edit", "edit-h", "Edit", "editButton", hoveringOnEdit, &ListRow::editAction);
  delete_ = makeButton("delete", "delete-h", "Delete", "deleteButton", hoveringOnDelete,
                       &ListRow::deleteAction);

  sheet_ = new SheetPresenter(this, &showEditView, editSheetFor(type, currentTab.value()).size,
                              [this] { return makeEditDialog(); });
  // Hovering changes the buttons' visibility, the room left to the text and the background, hence
  // both calls.
  hoverWatch_ = hovering.addNotifier([this] {
    layOut();
    update();
  });
  layOut();
}

ListRow::~ListRow() = default;

void ListRow::showRecord() {
  thumbnail_ = thumbnailOf(*model, devicePixelRatioF());
  nameText_ = model->name;
  const auto line = addressLineOf(*model);
  addressText_ = line.value_or(QString());
  if (line && addressLine_ == nullptr) addressLine_ = makeLine(QStringLiteral("addressLine"), this);
  if (!line && addressLine_ != nullptr) {
    delete addressLine_;
    addressLine_ = nullptr;
  }
  // Comes after the label is made or removed, because layOut centres the lines by whether
  // addressLine_ exists.
  layOut();
  update();
}

QWidget* ListRow::makeEditDialog() {
  QWidget* dialog = buildEditDialog(editSheetFor(model->type, currentTab.value()), model,
                                    modelArray, &showEditView);
  // What the dialog writes into the record shows at once.
  if (auto* url = qobject_cast<URLEditView*>(dialog))
    connect(url, &URLEditView::recordChanged, this, &ListRow::showRecord);
  if (auto* server = qobject_cast<WebSMBEditView*>(dialog))
    connect(server, &WebSMBEditView::recordChanged, this, &ListRow::showRecord);
  return dialog;
}

HoverImageButton* ListRow::makeButton(const char* image, const char* hoverImage, const char* name,
                                      const char* objectName, QProperty<bool>& flag,
                                      void (ListRow::*action)()) {
  auto* button = new HoverImageButton(QString::fromLatin1(image), QString::fromLatin1(hoverImage),
                                      {kButtonSize, kButtonSize}, localized(name), &flag, this);
  button->setObjectName(QString::fromLatin1(objectName));
  connect(button, &QAbstractButton::clicked, this, action);
  return button;
}

void ListRow::layOut() {
  const int textLeft = kThumbnailInset + kThumbnailSize.width() + kSpacing;
  const QFontMetrics metrics(nameLine_->font());
  // Both lines get the wider one's width plus 1, up to kLineMaxWidth.
  int textWidth = qMin(kLineMaxWidth, qMax(metrics.horizontalAdvance(nameText_),
                                           metrics.horizontalAdvance(addressText_)) + 1);

  const bool shown = hovering.value();
  for (HoverImageButton* button : {refresh_, reveal_, edit_, delete_})
    if (button != nullptr) button->setVisible(shown);
  if (shown) {
    // The group: flexible spaces of at least 16 (30 without refresh), 30, 30 and 30 around
    // the buttons; refresh, reveal and edit take 20 less than their width, so the space after
    // them begins inside them. The four spaces share what the text leaves equally, none
    // shorter than its least; when the row is too narrow, the text gives way.
    const int first = refresh_ != nullptr ? 16 : 30;
    const int fixed = (refresh_ != nullptr ? kButtonSize - 20 : 0) + (kButtonSize - 20) + kButtonSize;
    // If kButtonSize were 40, a folder's row would have fixed 20 + 20 + 40 = 80 and a minimum of
    // 16 + 90 + 80 = 186.
    const int groupMinimum = first + 3 * 30 + fixed;
    const int groupLeft = textLeft + textWidth + kSpacing;
    int free = width() - groupLeft - groupMinimum;
    if (free < 0) {
      // free is negative here, so adding it shortens the text by the shortfall, but not below 0.
      textWidth = qMax(0, textWidth + free);
      free = 0;
    }
    const double spaces = free + first + 3 * 30;
    // The first space takes what three shares leave. With refresh and free 0, spaces is 106 and a
    // quarter 26.5, so share is 30 and the first space 16; with free 94, spaces is 200 and all
    // four are 50.
    const double share = qMax(30.0, spaces / 4);  // the three spaces of at least 30
    double x = textLeft + textWidth + kSpacing + (spaces - 3 * share);
    const int y = (kHeight - kButtonSize) / 2;
    if (refresh_ != nullptr) {
      refresh_->move(int(x), y);
      x += kButtonSize - 20 + share;
    } else {
      // Without refresh its following space still counts, so two spaces precede the middle button.
      x += share;
    }
    HoverImageButton* middle = reveal_ != nullptr ? reveal_ : edit_;
    middle->move(int(x), y);
    x += kButtonSize - 20 + share;
    delete_->move(int(x), y);
  }

  const int lines = addressLine_ != nullptr ? 2 : 1;
  int y = (kHeight - (lines * kLineHeight + (lines - 1) * kSpacing)) / 2;
  nameLine_->setGeometry(textLeft, y, textWidth, kLineHeight);
  // Elided from the full nameText_, not from the label, so the whole name returns when the row has
  // room again.
  nameLine_->setText(metrics.elidedText(nameText_, Qt::ElideRight, textWidth));
  if (addressLine_ != nullptr) {
    y += kLineHeight + kSpacing;
    addressLine_->setGeometry(textLeft, y, textWidth, kLineHeight);
    addressLine_->setText(metrics.elidedText(addressText_, Qt::ElideRight, textWidth));
  }
}

void ListRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  painter.fillPath(shape, hovering.value() ? colorFromHex(QStringLiteral("3B475D"))
                                           : colorFromHex(QStringLiteral("3b475d"), 0.5));
  if (thumbnail_.isNull()) return;
  const QRectF frame(QPointF(kThumbnailInset, kThumbnailInset), QSizeF(kThumbnailSize));
  QPainterPath corners;
  corners.addRoundedRect(frame, kCornerRadius, kCornerRadius);
  // The clip holds for the rest of this painter, so anything not bound to the rounded thumbnail
  // has to be drawn before it.
  painter.setClipPath(corners);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(frame, thumbnail_, QRectF(thumbnail_.rect()));
}

void ListRow::resizeEvent(QResizeEvent*) { layOut(); }

void ListRow::enterEvent(QEnterEvent* event) {
  hovering = true;
  QWidget::enterEvent(event);
}

void ListRow::leaveEvent(QEvent* event) {
  hovering = false;
  QWidget::leaveEvent(event);
}

void ListRow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) doubleClickAction();
}

void ListRow::refreshAction() {
  if (const auto id = engineIdOf(model->lID)) CppWrapper().refreshFile(*id);
}

void ListRow::revealInFinderAction() { pontabo::revealInFileManager(model->address); }

void ListRow::editAction() {
  // Worked out again at each press, as the tab may differ from the one at construction; set before
  // the flag opens the sheet.
  sheet_->setSize(editSheetFor(model->type, currentTab.value()).size);
  showEditView = !showEditView.value();
}

void ListRow::doubleClickAction() {
  if (isLocal(model->type)) revealInFinderAction();
}

qsizetype ListRow::indexOfModel(const VideoList& list) const {
  // Compares by identity: another record with equal contents is not a match.
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list[i].get() == model.get()) return i;
  return -1;
}

void ListRow::deleteAction() {
  const qsizetype index = indexOfModel(modelArray.value());
  if (index < 0) return;
  const VideoListModelPtr record = model;  // the row may go with the change of the list
  // Checked before anything changes, so a record of an unknown type stays in the list and in the
  // engine.
  const auto kind = storedListOf(record->type);
  if (!kind) return;

  VideoList list = modelArray.value();
  list.removeAt(index);
  // Past this write only locals are used; touching a member could reach a destroyed row.
  modelArray.setValue(list);
  // A record whose lID does not fit leaves the list without a call to the engine.
  if (const auto id = engineIdOf(record->lID)) CppWrapper().removeResource(*id);
  // Only a list of the record's own kind is stored: one that holds a record of another kind
  // is not that kind's list, and writing it would replace the stored one.
  const bool ownKind = std::all_of(list.cbegin(), list.cend(), [&kind](const auto& other) {
    // Files and folders both map to kFile, so a mix of them counts as one kind.
    return storedListOf(other->type) == kind;
  });
  // all_of holds for an empty list, so deleting the last record goes on to store an empty list.
  if (!ownKind) return;
  StorageManager storage;
  if (*kind == AddType::kFile)
    storage.saveLocalResources(list);
  else
    storage.saveResources(list, *kind);
}

}  // namespace pontabo::ui
