#pragma once

// The window's buttons that follow the pointer. Every one is a QAbstractButton (so it is a
// button for assistive technologies) with a fixed size, no border and a hover flag that the
// pointer entering and leaving sets and clears.
//
// HoverButton     the common base: the flag, either the owner's (a QBindable<bool> to the
//                 owner's field, e.g. a row's hoveringOnDelete) or the button's own.
// HoverImageButton  a named image, another one while hovered; optionally an opacity pair.
//                 Image-only, so the caller names it for assistive technologies (localized()).
// HoverFillButton   a rounded rectangle filled with a colour at opacity 1.0 while hovered and
//                 0.7 (or another pair) otherwise, with a text centred on it; the text is its
//                 accessible name.
//
//   auto* del = new HoverImageButton("delete", "delete-h", {24, 24}, localized("Delete"),
//                                    &hoveringOnDelete, this);
//   connect(del, &QAbstractButton::clicked, this, &ListRow::deleteAction);
//   auto* cancel = new HoverFillButton(localized("Cancel"), colorFromHex("707E97"), {136, 35},
//                                      10, &cancelHover, this);

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QProperty>
#include <QSize>
#include <QString>

namespace pontabo::ui {

class HoverButton : public QAbstractButton {
  Q_OBJECT
 public:
  // `hover`: the owner's flag the pointer drives; invalid (default) keeps one of the button's
  // own. `size`: the button's fixed size.
  HoverButton(const QSize& size, QBindable<bool> hover, QWidget* parent);

  bool isHovering() const { return hover_.value(); }
  // The flag, for owners that want to react to it.
  QBindable<bool> hovering() const { return hover_; }
  // Opacity of the drawing while hovered and otherwise (1.0 and 1.0 unless set).
  void setOpacities(qreal hovered, qreal normal);

 protected:
  qreal currentOpacity() const { return isHovering() ? hoveredOpacity_ : normalOpacity_; }
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QProperty<bool> ownHover_{false};
  QBindable<bool> hover_;
  QPropertyNotifier hoverWatch_;
  qreal hoveredOpacity_ = 1.0;
  qreal normalOpacity_ = 1.0;
};

class HoverImageButton final : public HoverButton {
  Q_OBJECT
 public:
  HoverImageButton(const QString& image, const QString& hoverImage, const QSize& size,
                   const QString& accessibleName, QBindable<bool> hover = {},
                   QWidget* parent = nullptr);

  // Both images, for buttons whose picture follows a state (a switch's "on" and "off").
  void setImages(const QString& image, const QString& hoverImage);
  // Scales the image to fit keeping its proportions instead of stretching it.
  void setKeepAspect(bool keep);
  QString shownImage() const { return isHovering() ? hoverImage_ : image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString image_;
  QString hoverImage_;
  bool keepAspect_ = false;
};

class HoverFillButton final : public HoverButton {
  Q_OBJECT
 public:
  HoverFillButton(const QString& text, const QColor& fill, const QSize& size, qreal radius,
                  QBindable<bool> hover = {}, QWidget* parent = nullptr);

  // The text's colour (default text colour unless set); the font is the widget's (15 points
  // unless setFont() changes it).
  void setTextColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
  qreal radius_;
  QColor textColor_;
};

}  // namespace pontabo::ui
