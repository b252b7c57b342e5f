/*
 * Builds the small styled widgets and layouts that dialogs are put together from. The label
 * helpers create a child of the given parent and leave placing it to the caller, while
 * addButtonRow also inserts its row into the layout. frameAtMost splits a field in two: a
 * FrameSlot that the layout measures, and the real content, a sibling that the slot moves, shows
 * and hides along with itself.
 */
#include "dialogs/dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include "kit/fonts.h"
#include "kit/hover_button.h"
#include "kit/localized.h"
#include "main/color_from_hex.h"

namespace pontabo::ui {

namespace {

constexpr int kButtonRadius = 10;
const QSize kButtonSize{136, 35};

// The prefix style: translucent fill in a rounded rectangle with a thin outline.
class FieldTag final : public QLabel {
 public:
  FieldTag(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setFont(systemFont(13));
    setMargin(8);
    setAlignment(Qt::AlignCenter);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colorFromHex(QStringLiteral("707E97")));
    setPalette(palette);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      // The inner block ends this painter before QLabel::paintEvent opens its own, as a widget may
      // have only one active painter. The text comes last so that it lies over the fill.
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      QPainterPath shape;
      // Inset by half the pen width, so that the 1-point stroke falls wholly inside the widget and
      // is not clipped at its edges.
      shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
      painter.fillPath(shape, colorFromHex(QStringLiteral("1D232F"), 0.3));
      painter.setPen(QPen(colorFromHex(QStringLiteral("2F3C51")), 1));
      painter.drawPath(shape);
    }
    QLabel::paintEvent(event);
  }
};

// Keeps its content centred on itself (see frameAtMost).
class FrameSlot final : public QWidget {
 public:
  // The content becomes a child of the slot's parent, not of the slot, because Qt clips a child to
  // its parent's rectangle. Whether the height is fixed or flexible is settled here once, from the
  // content's size hint at this moment.
  FrameSlot(QWidget* content, int maxWidth, int maxHeight, QWidget* parent)
      : QWidget(parent), content_(content) {
    content_->setParent(parent);
    setMaximumWidth(maxWidth);
    const int height = content_->sizeHint().height();
    if (maxHeight < height) {
      setFixedHeight(maxHeight);
      setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
      // As high as offered: it may get less than its content, which then reaches beyond it.
      setMaximumHeight(maxHeight);
      setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
  }

  // With limits of 320 by 20 over content that hints 200 by 40 this gives 320 by 20; with both
  // limits at QWIDGETSIZE_MAX it passes on the content's own hint.
  QSize sizeHint() const override {
    const QSize content = content_->sizeHint();
    return {maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : content.width(),
            std::min(maximumHeight(), content.height())};
  }
  // The minimum height equals maxHeight for a fixed slot and is 0 for a flexible one, so a layout
  // may squeeze the latter below its content.
  QSize minimumSizeHint() const override { return {0, minimumHeight()}; }

 protected:
  // A sibling does not follow the slot by itself, so these handlers pass on each move, resize,
  // show and hide.
  void moveEvent(QMoveEvent*) override { place(); }
  void resizeEvent(QResizeEvent*) override { place(); }
  void showEvent(QShowEvent*) override {
    place();
    content_->show();
  }
  void hideEvent(QHideEvent*) override { content_->hide(); }

 private:
  // Works in the coordinates of the shared parent, hence x() and y(). A slot 20 high at y 100 with
  // content 40 high gives 100 + (20 - 40) / 2 = 90, so the content spans 90 to 130. raise() keeps
  // it above the neighbours it may overlap.
  void place() {
    const int height = content_->sizeHint().height();
    content_->setGeometry(x(), y() + (this->height() - height) / 2, width(), height);
    content_->raise();
  }

  QWidget* content_;
};

}  // namespace

// `parent` must be the widget whose layout receives the slot, since the content is placed with the
// slot's own coordinates.
QWidget* frameAtMost(QWidget* content, int maxWidth, int maxHeight, QWidget* parent) {
  return new FrameSlot(content, maxWidth, maxHeight, parent);
}

void paintDialogBackground(QWidget& dialog) {
  QPalette palette = dialog.palette();
  palette.setColor(QPalette::Window, colorFromHex(QStringLiteral("3B475D")));
  dialog.setPalette(palette);
  // Without auto-fill, a child widget would not paint its palette's Window colour.
  dialog.setAutoFillBackground(true);
}

QLabel* titleBand(const QString& text, QWidget* parent) {
  auto* band = new QLabel(text, parent);
  band->setObjectName(QStringLiteral("titleBand"));
  band->setTextFormat(Qt::PlainText);
  band->setAlignment(Qt::AlignCenter);
  band->setFont(systemFont(13));
  band->setFixedHeight(42);
  band->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  band->setAutoFillBackground(true);
  QPalette palette = band->palette();
  palette.setColor(QPalette::Window, colorFromHex(QStringLiteral("707E97")));
  palette.setColor(QPalette::WindowText, colorFromHex(QStringLiteral("1D232F")));
  band->setPalette(palette);
  return band;
}

QLabel* fieldTag(const QString& text, QWidget* parent, int width) {
  auto* tag = new FieldTag(text, parent);
  if (width > 0) tag->setFixedWidth(width);
  return tag;
}

std::pair<HoverFillButton*, HoverFillButton*> addButtonRow(QBoxLayout& layout, QWidget* parent,
                                                           QBindable<bool> cancelHover,
                                                           QBindable<bool> OKHover,
                                                           const QString& confirmText) {
  auto* cancel = new HoverFillButton(localized("Cancel"), colorFromHex(QStringLiteral("707E97")),
                                     kButtonSize, kButtonRadius, cancelHover, parent);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  auto* confirm = new HoverFillButton(confirmText, colorFromHex(QStringLiteral("1D60CF")),
                                      kButtonSize, kButtonRadius, OKHover, parent);
  confirm->setObjectName(QStringLiteral("confirmButton"));
  confirm->setTextColor(colorFromHex(QStringLiteral("FFFFFF"), 0.7));
  auto* row = new QHBoxLayout;
  row->setSpacing(20);
  // The equal stretches on both sides keep the pair centred at any width.
  row->addStretch();
  row->addWidget(cancel, 0, Qt::AlignVCenter);
  row->addWidget(confirm, 0, Qt::AlignVCenter);
  row->addStretch();
  layout.addLayout(row);
  return {cancel, confirm};
}

QString withoutLineBreaks(const QString& text) {
  // Compiled once and shared by later calls. No space takes the place of a break: "a\r\n\nb"
  // becomes "ab".
  static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
  QString result = text;
  result.replace(lineBreaks, QString());
  return result;
}

}  // namespace pontabo::ui
