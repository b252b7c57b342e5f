/*
 * Converts texts between QString and UTF-8 bytes; the two directions are not exact inverses, since
 * a NUL cuts the text on its way in.
 */
#include "bridge_text.h"

#include <QByteArray>

namespace pontabo::bridge {

std::string toEngineText(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  // Searching the encoded bytes is enough, because UTF-8 uses a zero byte for U+0000 alone.
  const qsizetype nul = bytes.indexOf('\0');
  const qsizetype length = nul < 0 ? bytes.size() : nul;
  return std::string(bytes.constData(), static_cast<size_t>(length));
}

QString fromEngineText(const std::string& bytes) {
  if (bytes.empty()) return QStringLiteral("");
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace pontabo::bridge
