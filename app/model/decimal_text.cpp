/*
 * Converts between numbers and their decimal text, strictly when reading.
 */
#include "decimal_text.h"

#include <QLocale>
#include <cmath>

std::optional<qint64> parseDecimalInteger(const QString& text) {
  qsizetype digitsFrom = 0;
  if (text.startsWith(u'+') || text.startsWith(u'-')) digitsFrom = 1;
  if (text.size() == digitsFrom) return std::nullopt;
  // toLongLong() alone would also take surrounding spaces.
  for (qsizetype i = digitsFrom; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
  }
  bool ok = false;
  const qint64 value = text.toLongLong(&ok, 10);
  // 9223372036854775808 passes the digit check but fails here, one past the maximum.
  if (!ok) return std::nullopt;
  return value;
}

QString defaultDoubleText(double value) {
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  // Infinity, NaN and exponent forms such as 1e+20 get no suffix.
  if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e')) text += u".0";
  return text;
}
