/*
 * Splits the text into grapheme clusters, keeps those that are one ASCII letter or digit, and cuts
 * the result to kPasswordMaxLength.
 */
#include "dialogs/password_filter.h"

#include <QTextBoundaryFinder>

namespace pontabo::ui {

namespace {

bool isAsciiLetterOrDigit(QStringView character) {
  if (character.size() != 1) return false;
  const char16_t c = character.front().unicode();
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

}  // namespace

QString filteredPassword(const QString& value) {
  QString kept;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, value);
  qsizetype start = 0;
  // The finder returns -1 after the last boundary, and at once for empty text. An "a" with a
  // combining accent is one cluster of two code units, so it is dropped whole.
  for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
    const QStringView character = QStringView(value).mid(start, end - start);
    if (isAsciiLetterOrDigit(character)) kept += character;
    start = end;
  }
  return kept.left(kPasswordMaxLength);  // every kept character is one code unit
}

}  // namespace pontabo::ui
