#pragma once

// ADDPopOverView: the blue "ADD" button at the left of the title bar. What it
// offers follows the selected tab:
//   Local         a pop-over with FILE and FOLDER, each opening an open panel
//                 (not modal: the window goes on taking input). A chosen file
//                 or folder is one of the Local tab's records, whatever tab is
//                 selected when the panel is confirmed: checked against the
//                 Local records (its name listed there already: `sameName`
//                 rises and nothing is added), registered and stored, and
//                 shown at once only while Local is selected (a file at the
//                 end of the list, a folder at the front);
//   URL           the ADD URL sheet (360 by 360);
//   Media Server  a pop-over with the five server types: the chosen [title,
//   prefix] is
//                 stored as the server type, then `isWebAlertPresented` rises
//                 and the window content opens the Add Server sheet.
//
// Found by objectName: "ADDButton", the rows "FILE", "FOLDER", "SMB", "WebDAV",
// "WebDAVS", "FTP", "SFTP" in the pop-over ("PopOver").

#include <QFileDialog>
#include <QList>
#include <QPointer>
#include <QProperty>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "main/open_panels.h"
#include "video_list_model.h"

namespace pontabo::ui {

class HoverFillButton;
class PopOverPresenter;
class SheetPresenter;

// One row of a pop-over: its title, the prefix a server row stores (empty for FILE and
// FOLDER).
struct PopOverRow {
  const char* title;
  QString prefix;
};
// The server types in the pop-over's order: SMB, WebDAV, WebDAVS, FTP, SFTP.
const QList<PopOverRow>& serverTypeRows();
// The size of a pop-over of n rows: 90 wide, rows of 50 with a 1-point line
// between two rows and 1 point of spacing around each line.
QSize rowPopOverSize(qsizetype n);

class ADDPopOverView final : public QWidget {
  Q_OBJECT
 public:
  ADDPopOverView(const QList<QUrl>& pathUrls, QBindable<VideoList> modelArray,
                 QBindable<int> tabButtonIndex, QBindable<bool> isWebAlertPresented,
                 QBindable<QString> URLStr, QBindable<bool> sameName, QWidget* parent = nullptr);
  ~ADDPopOverView() override;

  QProperty<bool> isHovering{false};
  QProperty<QList<QUrl>> pathUrls;
  QBindable<VideoList> modelArray;
  QBindable<int> tabButtonIndex;
  QBindable<bool> isWebAlertPresented;
  QBindable<QString> URLStr;
  QBindable<bool> sameName;
  QProperty<bool> hoverOndetailButton1{false};
  QProperty<bool> hoverOndetailButton2{false};
  QProperty<bool> hoverOndetailButton3{false};
  QProperty<bool> hoverOndetailButton4{false};
  QProperty<bool> hoverOndetailButton5{false};
  QProperty<bool> showingPopupA{false};
  QProperty<bool> showingPopupC{false};
  QProperty<bool> showingAlert{false};

  static constexpr QSize kButtonSize{88, 30};
  static constexpr int kCornerRadius = 17;

  // The ADD button's action, by tab.
  void press();
  // The rows' actions.
  void openFilePanel();
  void openFolderPanel();
  void chooseServerType(const QString& title, const QString& prefix);
  // The panels' completions on confirm.
  void fileChosen(const QList<QUrl>& chosen);
  void foldersChosen(const QList<QUrl>& chosen);

  HoverFillButton* button() const { return button_; }
  // The panel opened last while it is open, else nullptr.
  QFileDialog* panel() const { return panel_; }

 private:
  QProperty<bool>& hoverField(int row);
  // Whether the visible list is the Local tab's.
  bool localShown() const;
  // The Local tab's records: the visible list while it shows them, else the stored ones.
  VideoList localRecords() const;
  void showPanel(QFileDialog* (*open)(QWidget*, PanelCompletion),
                 void (ADDPopOverView::*completion)(const QList<QUrl>&));
  QWidget* buildRows(const QList<PopOverRow>& rows, bool servers);

  HoverFillButton* button_;
  SheetPresenter* urlSheet_;
  PopOverPresenter* serverPopOver_;
  PopOverPresenter* filePopOver_;
  QPointer<QFileDialog> panel_;
  QPropertyNotifier hoverWatch_;
};

}  // namespace pontabo::ui
