#pragma once

// PageView: the tab bar under the title bar. Three tabs, Local, URL and Media Server, in a row
// 40 high with rounded ends, padded 20 left and right and 16 above and below; the selected
// tab on "3B475D" with "FEFEFE" text, the others on "2A303B" with "8997b0" text.
//
// Choosing a tab (the selected one too) selects it and loads its records from storage into
// the visible list, and sets the help page's illustration name and width:
//   Local         tabButtonIndex 0, folders then files, "fileBackImageA"/615 on page 1,
//                 "fileBackImageB"/153 on page 2
//   URL           isButton1Clicked true, tabButtonIndex 1, the URLs, "urlBackImage"/181
//   Media Server  tabButtonIndex 2, the servers, "webBackImageA"/153 on page 1,
//                 "webBackImageB"/411 on page 2
// The tab buttons are found by objectName "LocalTab", "URLTab" and "MediaServerTab".

#include <QProperty>
#include <QWidget>

#include "video_list_model.h"

class QAbstractButton;

namespace pontabo::ui {

class PageView final : public QWidget {
  Q_OBJECT
 public:
  // All bindings are the window content's (modelArray and tabButtonIndex through its
  // ModelState); `textStr` seeds the tab bar's own state.
  PageView(QBindable<VideoList> modelArray, QBindable<int> tabButtonIndex,
           QBindable<QString> ImageNamge, QBindable<bool> isButton1Clicked,
           QBindable<double> bpsize, const QString& textStr,
           QBindable<bool> isWebAlertPresented, QWidget* parent = nullptr);

  QBindable<VideoList> modelArray;
  QBindable<int> tabButtonIndex;
  QBindable<QString> ImageNamge;
  QBindable<bool> isButton1Clicked;
  QBindable<double> bpsize;
  QProperty<QString> textStr;
  QBindable<bool> isWebAlertPresented;

  static constexpr int kRowHeight = 40;
  static constexpr int kHorizontalPadding = 20;
  static constexpr int kVerticalPadding = 16;
  static constexpr int kCornerRadius = 20;
  // Between two tab buttons.
  static constexpr int kSpacing = 8;

  // The tab actions, as the buttons run them.
  void chooseLocal();
  void chooseURL();
  void chooseMediaServer();

  // The rounded row of the three tabs, in this view's coordinates.
  QRect rowRect() const;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QList<QAbstractButton*> tabs_;
  QPropertyNotifier tabWatch_;
};

}  // namespace pontabo::ui
