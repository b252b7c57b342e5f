/*
 * Turns a colour text into a QColor in two steps: scanHex reads the text as one number, and
 * colorFromHex cuts three bytes out of it.
 */
#include "main/color_from_hex.h"

#include <cstdint>
#include <limits>

namespace {

int hexDigit(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}

// The scanner's reading: leading blanks skipped, optional 0x/0X, then the digits.
uint64_t scanHex(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
      hexDigit(text[i + 2]) >= 0)
    i += 2;
  uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    const int digit = hexDigit(text[i]);
    if (digit < 0) break;
    // Tested before the shift: a value with any of its top four bits set would lose them. The
    // result then saturates, which gives white.
    if (value > (std::numeric_limits<uint64_t>::max() >> 4)) overflow = true;
    value = (value << 4) | uint64_t(digit);
  }
  return overflow ? std::numeric_limits<uint64_t>::max() : value;
}

}  // namespace

QColor colorFromHex(const QString& hex, double opacity) {
  QString text = hex.trimmed();
  text.remove(u'#');
  const uint64_t value = scanHex(text);
  // "2a303b" gives 0x2a = 42, 0x30 = 48 and 0x3b = 59, each divided by 255. Short texts aren't
  // expanded: "fff" is 0x000fff, so red 0, green 15, blue 255.
  const auto channel = [value](int shift) { return float(int((value >> shift) & 0xFF)) / 255.0f; };
  return QColor::fromRgbF(channel(16), channel(8), channel(0), float(opacity));
}
