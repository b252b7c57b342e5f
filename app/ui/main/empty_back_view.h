#pragma once

// EmptyBackView: the help page the window shows instead of the resource list while the
// selected tab has no records. An illustration, for some pages a gap block, a help text and,
// except on the URL tab, two page buttons ("Page1Button", "Page2Button") that switch between
// the tab's two help pages. The page is the help page's own: page 1 whenever the help page is
// made, kept when the tab changes.
//
// Children found by objectName: "Illustration", "GapBlock", "HelpText" (a HelpText),
// "PageSwitchRow".

#include <QProperty>
#include <QSize>
#include <QWidget>

class QSpacerItem;

namespace pontabo::ui {

class HelpText;
class HoverImageButton;

// What one help page shows.
struct HelpPage {
  QString image;
  QSize frame;  // the image is stretched to it
  QSize gap;  // empty: no gap block
  const char* text;
  int lineSpacing;
  bool interactive;
};
// The help page of tab `tabButtonIndex` (0 Local, 1 URL, anything else Media Server), page 1
// or (page1 false) page 2.
HelpPage helpPageFor(int tabButtonIndex, bool page1);

class EmptyBackView final : public QWidget {
  Q_OBJECT
 public:
  EmptyBackView(bool isButton1Clicked, QBindable<int> tabButtonIndex, QWidget* parent = nullptr);

  QProperty<bool> isButton1Clicked;
  QBindable<int> tabButtonIndex;

  // The illustration's name as drawn now.
  QString illustrationName() const;

 private:
  void showPage();

  class Illustration* illustration_;
  QWidget* gap_;
  HelpText* text_;
  QSpacerItem* pageRowSpace_;
  QWidget* pageRow_;
  HoverImageButton* page1_;
  HoverImageButton* page2_;
  QPropertyNotifier pageWatch_;
  QPropertyNotifier tabWatch_;
};

}  // namespace pontabo::ui
