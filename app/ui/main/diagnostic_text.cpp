/*
 * Quotes each item when asked, joins them and adds the brackets; nothing is escaped.
 */
#include "main/diagnostic_text.h"

namespace pontabo::ui {

QString listText(const QStringList& items, bool quoted) {
  QStringList shown;
  for (const QString& item : items) shown.append(quoted ? u'"' + item + u'"' : item);
  return u'[' + shown.join(QStringLiteral(", ")) + u']';
}

}  // namespace pontabo::ui
