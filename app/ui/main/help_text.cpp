/*
 * Measures a text of several lines and paints them centred; both steps use the same metrics and
 * spacing, so they must change together.
 */
#include "main/help_text.h"

#include <QPainter>

namespace pontabo::ui {

HelpText::HelpText(const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), color_(color) {
  setFont(font);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HelpText::setText(const QString& text, int lineSpacing) {
  text_ = text;
  lineSpacing_ = lineSpacing;
  setAccessibleName(text);
  updateGeometry();
  update();
}

QStringList HelpText::lines() const { return text_.split(u'\n'); }

QSize HelpText::sizeHint() const {
  const QFontMetrics metrics(font());
  const QStringList all = lines();
  int width = 0;
  for (const QString& line : all) width = qMax(width, metrics.horizontalAdvance(line));
  const int count = int(all.size());
  return {width + 2, count * metrics.height() + (count - 1) * lineSpacing_};
}

void HelpText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(color_);
  const QFontMetrics metrics(font());
  int y = (height() - sizeHint().height()) / 2;
  for (const QString& line : lines()) {
    painter.drawText(QRect(0, y, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop, line);
    y += metrics.height() + lineSpacing_;
  }
}

}  // namespace pontabo::ui
