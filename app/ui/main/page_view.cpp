/*
 * Shows the three tabs and, on a click, switches the window's content through bindables shared
 * with its owner. Each action writes the tab index, loads that tab's stored list, then sets the
 * background image name and size that suit the tab and the page flag. The highlight follows the
 * index rather than the click, so a change made elsewhere shows as well.
 */
#include "main/page_view.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>

#include "add_type.h"
#include "kit/fonts.h"
#include "kit/localized.h"
#include "main/color_from_hex.h"
#include "resource_adding.h"

namespace pontabo::ui {
namespace {

// One tab: its background and its centred title. Its corners follow the row's rounded
// outline, so the row looks clipped to it.
class TabButton final : public QAbstractButton {
 public:
  TabButton(const QString& title, bool bold, int index, QBindable<int> selected, QWidget* parent)
      : QAbstractButton(parent), index_(index), selected_(selected) {
    setText(title);
    setAccessibleName(title);
    QFont font = title3Font();
    if (bold) font.setWeight(QFont::Bold);
    setFont(font);
    setCursor(Qt::ArrowCursor);
  }

  // The row's rounded outline, in this button's coordinates.
  QRectF outline;

 protected:
  // The selection is not stored in the button but read from the shared index at each paint.
  void paintEvent(QPaintEvent*) override {
    const bool isSelected = selected_.value() == index_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(outline, PageView::kCornerRadius, PageView::kCornerRadius);
    // Only the part of the button inside the row's outline is filled, so the outer tabs get the
    // rounded ends and the middle one stays square.
    painter.fillPath(clip.intersected(shapeOfRect()),
                     colorFromHex(isSelected ? QStringLiteral("3B475D") : QStringLiteral("2A303B")));
    painter.setPen(colorFromHex(isSelected ? QStringLiteral("FEFEFE") : QStringLiteral("8997b0")));
    painter.drawText(rect(), Qt::AlignCenter, text());
  }

 private:
  QPainterPath shapeOfRect() const {
    QPainterPath path;
    path.addRect(QRectF(rect()));
    return path;
  }

  int index_;
  QBindable<int> selected_;
};

}  // namespace

PageView::PageView(QBindable<VideoList> list, QBindable<int> index, QBindable<QString> imageName,
                   QBindable<bool> page1, QBindable<double> width, const QString& text,
                   QBindable<bool> webAlert, QWidget* parent)
    : QWidget(parent), modelArray(list), tabButtonIndex(index), ImageNamge(imageName),
      isButton1Clicked(page1), bpsize(width), textStr(text), isWebAlertPresented(webAlert) {
  setObjectName(QStringLiteral("PageView"));
  struct Tab {
    const char* title;
    const char* objectName;
    bool bold;
    void (PageView::*action)();
  };
  // A tab's position here is its index, and must equal the number its action writes, or another
  // tab would light up.
  const Tab tabs[] = {{"Local", "LocalTab", false, &PageView::chooseLocal},
                      {"URL", "URLTab", true, &PageView::chooseURL},
                      {"Media Server", "MediaServerTab", false, &PageView::chooseMediaServer}};
  for (int i = 0; i < 3; ++i) {
    auto* button = new TabButton(localized(tabs[i].title), tabs[i].bold, i, tabButtonIndex, this);
    button->setObjectName(QString::fromLatin1(tabs[i].objectName));
    connect(button, &QAbstractButton::clicked, this, tabs[i].action);
    tabs_ << button;
  }
  // All tabs repaint, since both the one losing the selection and the one gaining it change
  // colour.
  tabWatch_ = tabButtonIndex.addNotifier([this] {
    for (QAbstractButton* tab : tabs_) tab->update();
  });
}

// The index is set before the list, so code notified of the new list already reads the new tab.
void PageView::chooseLocal() {
  tabButtonIndex.setValue(0);
  modelArray.setValue(loadResourceModels(AddType::kFile));
  const bool page1 = isButton1Clicked.value();
  ImageNamge.setValue(page1 ? QStringLiteral("fileBackImageA") : QStringLiteral("fileBackImageB"));
  bpsize.setValue(page1 ? 615 : 153);
}

// Resets the page flag for the other tabs too: going from Local on its second page (153) to URL
// and back to Local gives the first page (615).
void PageView::chooseURL() {
  isButton1Clicked.setValue(true);
  tabButtonIndex.setValue(1);
  modelArray.setValue(loadResourceModels(AddType::kURL));
  ImageNamge.setValue(QStringLiteral("urlBackImage"));
  bpsize.setValue(181);
}

void PageView::chooseMediaServer() {
  tabButtonIndex.setValue(2);
  modelArray.setValue(loadResourceModels(AddType::kServer));
  const bool page1 = isButton1Clicked.value();
  ImageNamge.setValue(page1 ? QStringLiteral("webBackImageA") : QStringLiteral("webBackImageB"));
  bpsize.setValue(page1 ? 153 : 411);
}

QRect PageView::rowRect() const {
  return {kHorizontalPadding, (height() - kRowHeight) / 2, width() - 2 * kHorizontalPadding,
          kRowHeight};
}

QSize PageView::sizeHint() const {
  return {3 * 100 + 2 * kSpacing + 2 * kHorizontalPadding, kRowHeight + 2 * kVerticalPadding};
}

void PageView::resizeEvent(QResizeEvent*) {
  // Equal shares of the row; the last takes what rounding leaves.
  const QRect row = rowRect();
  const int share = (row.width() - 2 * kSpacing) / 3;
  int x = row.left();
  for (int i = 0; i < tabs_.size(); ++i) {
    // With 302 left for the tabs, the first two get 100 each and the last 102. QRect::right() is
    // left + width - 1, hence the + 1.
    const int w = i + 1 == tabs_.size() ? row.right() + 1 - x : share;
    auto* tab = static_cast<TabButton*>(tabs_[i]);
    tab->setGeometry(x, row.top(), w, row.height());
    // Moved into the button's own coordinates, so for the later tabs the outline starts at a
    // negative x.
    tab->outline = QRectF(row.translated(-x, -row.top()));
    x += w + kSpacing;
  }
}

}  // namespace pontabo::ui
