/*
 * Builds the help page once and refills it for each combination of tab and page. Both properties
 * are watched and lead to showPage, which asks helpPageFor for the content and applies it to the
 * same child widgets. The page buttons only write isButton1Clicked; the change comes back through
 * its notifier. The illustration fits itself to the space the layout leaves.
 */
#include "main/empty_back_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/fonts.h"
#include "kit/hover_button.h"
#include "kit/localized.h"
#include "kit/named_image.h"
#include "kit/spacer.h"
#include "main/color_from_hex.h"
#include "main/help_text.h"

namespace pontabo::ui {

// A named image stretched to a fixed frame; the frame is scaled down, keeping its
// proportions, when less space is offered.
class Illustration final : public QWidget {
 public:
  explicit Illustration(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Illustration"));
    // With the Maximum policy the size hint is the upper bound, and the 1 by 1 minimum lets the
    // layout shrink the image in a low window.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
  }

  // Hides QWidget::show for callers with an Illustration pointer; this one only changes the
  // content. updateGeometry makes the layout ask for the new size hint.
  void show(const QString& name, const QSize& frame) {
    name_ = name;
    frame_ = frame;
    setAccessibleName(name);
    updateGeometry();
    update();
  }
  QString name() const { return name_; }
  QSize sizeHint() const override { return frame_; }
  QSize minimumSizeHint() const override { return {1, 1}; }

  // The frame as drawn: the fixed frame fitted into the widget keeping its proportions.
  QRectF drawnFrame() const {
    // A 615 by 260 frame in a widget 410 by 260 is scaled by 2/3 to 410 by about 173.
    QSizeF fitted = QSizeF(frame_).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    // Caps the scaling at the frame's own size; comparing widths is enough, as both have the same
    // proportions.
    if (fitted.width() > frame_.width()) fitted = QSizeF(frame_);
    QRectF target(QPointF(), fitted);
    target.moveCenter(QRectF(rect()).center());
    return target;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawNamedImage(painter, name_, drawnFrame());
  }

 private:
  QString name_;
  QSize frame_;
};

// The text is a pointer to a string literal, so it stays valid in the returned copy. It is not
// localized yet: showPage passes it through localized.
HelpPage helpPageFor(int tab, bool page1) {
  static const char* const kURLText =
      "To add videos by URL, copy the video link,\n click the \"ADD\" button, and paste the link "
      "here. For example: \nhttps:/ /example.com/video.mkv     http:/ /example.com/live.m3u8";
  if (tab == 0 && page1)
    return {QStringLiteral("fileBackImageA"), {615, 260}, {},
            "Make sure your PC and VR headset are connected to the same Wi-Fi network.", 0, true};
  if (tab == 0)
    return {QStringLiteral("fileBackImageB"), {153, 246}, {20, 14},
            "Click \"ADD\" to add your files/folders, or drag the files/folders you want to "
            "transfer here.",
            0, true};
  // page1 plays no part on this tab, which has a single page.
  if (tab == 1) return {QStringLiteral("urlBackImage"), {181, 260}, {}, kURLText, 8, false};
  if (page1)
    return {QStringLiteral("webBackImageA"), {153, 233}, {20, 27},
            "Click the \"Add\" button to configure the media servers for Dalumo video player \n on "
            "your VR headset.",
            8, true};
  return {QStringLiteral("webBackImageB"), {411, 260}, {},
          "In Dalumo video player on your VR headset, select \"Network\",\nclick the \"⨁\" "
          "button,then click the \"Copy from Pontabo\" button.",
          8, true};
}

EmptyBackView::EmptyBackView(bool page1, QBindable<int> tab, QWidget* parent)
    : QWidget(parent), isButton1Clicked(page1), tabButtonIndex(tab) {
  setObjectName(QStringLiteral("EmptyBackView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  addSpacer(*column, 40);
  illustration_ = new Illustration(this);
  column->addWidget(illustration_, 0, Qt::AlignHCenter);
  gap_ = new QWidget(this);
  gap_->setObjectName(QStringLiteral("GapBlock"));
  // A plain child widget does not paint its background unless asked to; without this the palette
  // colour would not show.
  gap_->setAutoFillBackground(true);
  QPalette gapPalette = gap_->palette();
  gapPalette.setColor(QPalette::Window, colorFromHex(QStringLiteral("2a303b")));
  gap_->setPalette(gapPalette);
  column->addWidget(gap_, 0, Qt::AlignHCenter);
  text_ = new HelpText(systemFont(18), colorFromHex(QStringLiteral("8997B0")), this);
  text_->setObjectName(QStringLiteral("HelpText"));
  column->addWidget(text_, 0, Qt::AlignHCenter);
  // The layout owns the item once it is added; the pointer is kept because showPage resizes it.
  pageRowSpace_ = new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
  column->addSpacerItem(pageRowSpace_);

  pageRow_ = new QWidget(this);
  pageRow_->setObjectName(QStringLiteral("PageSwitchRow"));
  auto* row = new QHBoxLayout(pageRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(50);
  addSpacer(*row);
  // The image names start empty; showPage sets them before the constructor ends.
  page1_ = new HoverImageButton(QString(), QString(), {32, 32}, localized("Page 1"), {}, pageRow_);
  page1_->setObjectName(QStringLiteral("Page1Button"));
  page2_ = new HoverImageButton(QString(), QString(), {32, 32}, localized("Page 2"), {}, pageRow_);
  page2_->setObjectName(QStringLiteral("Page2Button"));
  row->addWidget(page1_);
  row->addWidget(page2_);
  addSpacer(*row);
  column->addWidget(pageRow_);
  addSpacer(*column, 30);

  connect(page1_, &QAbstractButton::clicked, this, [this] { isButton1Clicked = true; });
  connect(page2_, &QAbstractButton::clicked, this, [this] { isButton1Clicked = false; });
  pageWatch_ = isButton1Clicked.addNotifier([this] { showPage(); });
  tabWatch_ = tabButtonIndex.addNotifier([this] { showPage(); });
  // The notifiers report later changes only, so the first page is filled in here.
  showPage();
}

QString EmptyBackView::illustrationName() const { return illustration_->name(); }

void EmptyBackView::showPage() {
  const int tab = tabButtonIndex.value();
  const bool page1 = isButton1Clicked.value();
  const HelpPage page = helpPageFor(tab, page1);
  illustration_->show(page.image, page.frame);
  gap_->setVisible(!page.gap.isEmpty());
  gap_->setFixedSize(page.gap.isEmpty() ? QSize(0, 0) : page.gap);
  text_->setText(localized(page.text), page.lineSpacing);
  text_->setEnabled(page.interactive);

  const bool switchable = tab != 1;
  pageRow_->setVisible(switchable);
  // Without the page row the space shrinks to a fixed 0, so it no longer takes up spare height.
  pageRowSpace_->changeSize(0, switchable ? 10 : 0, QSizePolicy::Minimum,
                            switchable ? QSizePolicy::MinimumExpanding : QSizePolicy::Fixed);
  const QString one = page1 ? QStringLiteral("page1_highlight") : QStringLiteral("page1");
  const QString two = page1 ? QStringLiteral("page2") : QStringLiteral("page2_highlight");
  page1_->setImages(one, one);
  page2_->setImages(two, two);
  // A spacer item does not tell its layout about changeSize, so the cached sizes have to be
  // dropped here.
  layout()->invalidate();
}

}  // namespace pontabo::ui
