#pragma once

// ContentView: the main window's content, over the whole window (the strip of
// the hidden title bar included). It owns the page state that the title bar,
// the tab bar and the Add Server sheet share, and lays out two layers:
//   back   the main page, from the strip's lower edge down: while the tab has
//   records, a
//          100 by 100 block of "2a303b" (under the bars) and the resource list,
//          which takes dropped files and folders; the same-name toast is laid
//          over it;
//   front  the title bar (40 high under the strip, "0b121f" up into the strip),
//   the tab bar
//          (60 high, "1D232F") and, while the tab has no records, the help
//          page, which takes drops too. The front layer covers only what it
//          shows, so the list stays reachable.
// The Add Server sheet opens while isWebAlertPresented is true, built from the
// stored server type: 360 by 370 for "SMB" and "FTP", 360 by 330 otherwise,
// empty when none is stored.
//
// Children found by objectName: "MainPage", "FrontLayer", "TitleView",
// "PageView", "EmptyBackView", "ListView".

#include <QPointer>
#include <QProperty>
#include <QString>
#include <QWidget>

#include "kit/model_state.h"
#include "main/empty_back_view.h"
#include "main/list_view.h"

namespace pontabo::ui {
class PageView;
class SheetPresenter;
class TitleView;
class ToastOverlay;
}  // namespace pontabo::ui

class ContentView final : public QWidget {
  Q_OBJECT
 public:
  explicit ContentView(QWidget* parent = nullptr);
  ~ContentView() override;

  // The shared model, as the window's bindable state.
  pontabo::ui::ModelState viewModel;
  QProperty<bool> showingAlert{false};
  QProperty<bool> dragOver{false};
  QProperty<QString> ImageNamge{QStringLiteral("fileBackImageA")};
  QProperty<bool> isButton1Clicked{true};
  QProperty<double> bpsize{615};
  QProperty<QString> textStr;
  QProperty<bool> isWebAlertPresented{false};
  QProperty<bool> showingSubAlert{false};
  QProperty<QString> URLStr;

  static constexpr int kTabBarHeight = 60;
  static constexpr int kMainPageMinimumHeight = 520;

  pontabo::ui::TitleView* titleView() const { return title_; }
  pontabo::ui::PageView* pageView() const { return page_; }
  // While shown, else nullptr.
  pontabo::ui::ListView* listView() const { return list_; }
  pontabo::ui::EmptyBackView* emptyBackView() const { return empty_; }
  pontabo::ui::SheetPresenter* addServerSheet() const { return sheet_; }
  pontabo::ui::ToastOverlay* sameNameToast() const { return toast_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showPage();
  void layOutLayers();
  void presentAddServer();

  QWidget* back_;
  QWidget* block_;
  QWidget* front_;
  pontabo::ui::TitleView* title_;
  pontabo::ui::PageView* page_;
  QPointer<pontabo::ui::ListView> list_;
  QPointer<pontabo::ui::EmptyBackView> empty_;
  pontabo::ui::ToastOverlay* toast_;
  // The sheet follows this flag; isWebAlertPresented reaches it after the
  // sheet's size is set from the stored type.
  QProperty<bool> sheetShown_{false};
  pontabo::ui::SheetPresenter* sheet_;
  QPropertyNotifier listWatch_;
  QPropertyNotifier presentWatch_;
  QPropertyNotifier sheetWatch_;
};
