/*
 * Supplies the colours, fonts and field behaviour that the settings views share. Most of the look
 * is set by copying a widget's palette, changing some roles and setting it back, so the other
 * roles keep their values. bindFieldText is the one part with lasting behaviour, as it leaves a
 * connection and a notifier running between a field and a property.
 */
#include "dialogs/setting_style.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "kit/fonts.h"
#include "main/color_from_hex.h"

namespace pontabo::ui {

QLabel* settingText(const QString& text, const QColor& color, int points, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Left to itself QLabel guesses the format, and a text that looks like markup would be rendered
  // as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setFont(systemFont(points));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

void styleSettingField(QLineEdit& field, const QString& placeholder) {
  field.setFrame(false);
  field.setFont(systemFont(13));
  field.setPlaceholderText(placeholder);
  field.setAccessibleName(placeholder);
  field.setTextMargins(0, 0, 0, 0);
  QPalette palette = field.palette();
  // A disabled field draws from the Disabled group, so setting only the active colours would let
  // its look change with its state.
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, Qt::transparent);
    palette.setColor(group, QPalette::Text, colorFromHex(QStringLiteral("DDDDDD")));
    palette.setColor(group, QPalette::PlaceholderText, colorFromHex(QStringLiteral("DDDDDD"), 0.5));
  }
  field.setPalette(palette);
}

void paintSheetBackground(QWidget& view) {
  QPalette palette = view.palette();
  palette.setColor(QPalette::Window, colorFromHex(QStringLiteral("3B475D")));
  view.setPalette(palette);
  // A plain QWidget does not paint its Window colour unless this is on.
  view.setAutoFillBackground(true);
}

QWidget* settingSeparator() {
  auto* line = new QWidget;
  line->setObjectName(QStringLiteral("Separator"));
  line->setFixedSize(280, 1);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, colorFromHex(QStringLiteral("FFFFFF"), 0.1));
  line->setPalette(palette);
  line->setAutoFillBackground(true);
  return line;
}

QPropertyNotifier bindFieldText(QLineEdit& field, QBindable<QString> text) {
  // Set before connecting, so the starting value is not written back to the property.
  field.setText(text.value());
  // The lambda holds a copy of the bindable, which still refers to the owner's property; that
  // property must outlive the field.
  QObject::connect(&field, &QLineEdit::textChanged, &field,
                   [text](const QString& value) mutable { text.setValue(value); });
  return text.addNotifier([&field, text] {
    // Typing "ab" sets the property, which calls back here with the field already equal, and
    // nothing happens. Without the comparison setText would run on each keystroke and throw the
    // cursor to the end.
    if (field.text() != text.value()) field.setText(text.value());
  });
}

void paintFieldFrame(QPainter& painter, const QRect& rect, bool editing) {
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect), 8, 8);
  painter.fillPath(shape, colorFromHex(editing ? QStringLiteral("707E97") : QStringLiteral("3B475D")));
  QPainterPath outline;
  // A line of width 1 is centred on its path, so the path is moved in by half. For a field of 160
  // by 24 at the origin it runs from 0.5 to 159.5, and the line stays inside the rectangle.
  outline.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  painter.setPen(QPen(colorFromHex(QStringLiteral("4F5A6E")), 1));
  painter.drawPath(outline);
}

}  // namespace pontabo::ui
