#pragma once

// ListRow: one row of the resource list. A 76-high rounded row with the record's thumbnail
// (90 × 56) and name, for a media server a second line with its address; while the pointer
// is over it the background brightens and the buttons of its kind appear:
//   "addTypeFolder"   refresh, reveal, delete; a double click reveals it
//   "addTypeFile"     reveal, delete; a double click reveals it
//   any other type    edit, delete
// Refresh asks the engine to scan the folder again; reveal shows it in the file manager;
// edit opens the record's dialog as a sheet (the URL dialog on the URL tab, the server
// dialog elsewhere); delete removes the record from the list, the engine and storage at once
// (the list is stored only while it holds nothing but records of the deleted one's kind).
//
// The row's view state (hover flags, the edit sheet's flag) lives in a ListRowState that the
// list keeps per record, so a row made again for the same record finds it as it was.
// Children by objectName: "nameLine", "addressLine" (QLabels), "refreshButton",
// "revealButton", "editButton", "deleteButton" (HoverImageButtons).

#include <QLabel>
#include <QPixmap>
#include <QProperty>
#include <QWidget>
#include <memory>
#include <optional>

#include "video_list_model.h"

namespace pontabo::ui {

class HoverImageButton;
class SheetPresenter;

struct ListRowState {
  QProperty<bool> hovering{false};
  QProperty<bool> showEditView{false};
  QProperty<bool> hoveringOnRefresh{false};
  QProperty<bool> hoveringOnEnterLocation{false};
  QProperty<bool> hoveringOnDelete{false};
  QProperty<bool> hoveringOnEdit{false};
};

// What the edit button opens for a record of `type` on tab `currentTab`.
struct EditSheet {
  bool isURL = false;  // the URL dialog, else the server dialog
  int protocolCode = 0;
  QString prefix;
  QString title;
  QSize size;
};
EditSheet editSheetFor(const QString& type, int currentTab);

// The dialog of the edit sheet: URLEditView on the URL tab, WebSMBEditView elsewhere.
QWidget* buildEditDialog(const EditSheet& sheet, const VideoListModelPtr& model,
                         QBindable<VideoList> modelArray, QBindable<bool> showEditView);

// A server record's second line: its prefix, address, ":" and port; nothing for other types.
std::optional<QString> addressLineOf(const VideoListModel& record);

// The stored list that a record of `type` belongs to: AddType::kFile for files and folders
// (the Local lists), AddType::kURL, AddType::kServer for every media server; nothing for any
// other type.
std::optional<QString> storedListOf(const QString& type);

// The engine's form of a record id: nothing when it does not fit a signed 32-bit integer.
std::optional<int> engineIdOf(qint64 lID);

class ListRow final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 76;
  static constexpr QSize kThumbnailSize{90, 56};
  static constexpr int kThumbnailInset = 10;
  static constexpr int kCornerRadius = 10;
  static constexpr int kSpacing = 8;
  static constexpr int kLineHeight = 18;
  static constexpr int kLineMaxWidth = 550;
  static constexpr int kButtonSize = 24;

  // `state`: the record's kept view state; a fresh one when none is given.
  ListRow(VideoListModelPtr model, QBindable<VideoList> modelArray, bool showEditView,
          QBindable<int> currentTab, QWidget* parent = nullptr,
          std::shared_ptr<ListRowState> state = {});
  ~ListRow() override;

  VideoListModelPtr model;
 private:
  std::shared_ptr<ListRowState> state_;

 public:
  QProperty<bool>& hovering;
  QBindable<VideoList> modelArray;
  QProperty<bool>& showEditView;
  QProperty<bool>& hoveringOnRefresh;
  QProperty<bool>& hoveringOnEnterLocation;
  QProperty<bool>& hoveringOnDelete;
  QProperty<bool>& hoveringOnEdit;
  QBindable<int> currentTab;

  void refreshAction();
  void revealInFinderAction();
  void editAction();
  void deleteAction();
  void doubleClickAction();
  // Shows the record's fields again (after a dialog changed them).
  void showRecord();
  // The index of the row's record object itself in `list`, -1 when it is not there.
  qsizetype indexOfModel(const VideoList& list) const;

  // The thumbnail as decoded (the record's bytes, else its named image); null when neither.
  const QPixmap& thumbnail() const { return thumbnail_; }
  QSize sizeHint() const override { return {700, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void layOut();
  QWidget* makeEditDialog();
  HoverImageButton* makeButton(const char* image, const char* hoverImage, const char* name,
                               const char* objectName, QProperty<bool>& flag,
                               void (ListRow::*action)());

  QPixmap thumbnail_;
  QLabel* nameLine_;
  QLabel* addressLine_ = nullptr;
  QString nameText_;
  QString addressText_;
  HoverImageButton* refresh_ = nullptr;
  HoverImageButton* reveal_ = nullptr;
  HoverImageButton* edit_ = nullptr;
  HoverImageButton* delete_ = nullptr;
  SheetPresenter* sheet_ = nullptr;
  QPropertyNotifier hoverWatch_;
};

}  // namespace pontabo::ui
