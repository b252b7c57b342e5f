/*
 * Wraps a frameless QLineEdit in a painted rounded box and keeps its text equal to the bound
 * property in both directions: textChanged writes to the property, and the property's notifier
 * writes to the edit.
 */
#include "main/custom_text_field.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "kit/fonts.h"
#include "main/color_from_hex.h"

namespace pontabo::ui {

CustomTextField::CustomTextField(QBindable<QString> boundText, const QString& placeHolderText,
                                 QWidget* parent)
    : QWidget(parent), text(boundText), placeHolder(placeHolderText), edit_(new QLineEdit(this)) {
  setObjectName(QStringLiteral("CustomTextField"));
  setFixedHeight(40);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 5);
  layout->addWidget(edit_);

  edit_->setObjectName(QStringLiteral("CustomTextFieldEdit"));
  edit_->setFixedHeight(30);
  edit_->setFrame(false);
  edit_->setFont(systemFont(13));
  edit_->setPlaceholderText(placeHolder);
  edit_->setAccessibleName(placeHolder);
  QPalette palette = edit_->palette();
  // The edit's own background must be transparent, or it would cover the box that paintEvent draws
  // behind it.
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, Qt::white);
  palette.setColor(QPalette::PlaceholderText, QColor::fromRgbF(1, 1, 1, 0.5f));
  edit_->setPalette(palette);
  // Set before the connection below, so taking over the initial text doesn't write it back to the
  // property.
  edit_->setText(text.value());

  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& value) { text.setValue(value); });
  textWatch_ = text.addNotifier([this] {
    // The comparison keeps typing undisturbed: a typed letter reaches the property, which notifies
    // back with the text already shown, and setting it again would move the cursor to the end.
    if (edit_->text() != text.value()) edit_->setText(text.value());
  });
}

void CustomTextField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 8, 8);
  painter.fillPath(shape, colorFromHex(QStringLiteral("707E97")));
}

}  // namespace pontabo::ui
