/*
 * Builds the window's fonts and shared colours; the other font helpers start from systemFont(), so
 * they keep the desktop's family unless they replace it.
 */
#include "kit/fonts.h"

#include <QFontDatabase>

namespace pontabo::ui {

QFont systemFont(int points, QFont::Weight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(points);
  font.setWeight(weight);
  return font;
}

QFont pingFangFont(int points) {
  QFont font = systemFont(points);
  // Looked up on the first call only, so a family installed later goes unnoticed until the next
  // start.
  static const bool installed = QFontDatabase::hasFamily(QStringLiteral("PingFang SC"));
  if (installed) font.setFamily(QStringLiteral("PingFang SC"));
  return font;
}

QFont title3Font() { return systemFont(15); }

QColor defaultTextColor() { return QColor::fromRgbF(1, 1, 1, 0.85f); }

QColor standardBlue() { return QColor(0x00, 0x7A, 0xFF); }

}  // namespace pontabo::ui
