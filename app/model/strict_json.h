#pragma once

// The check that a text is JSON as RFC 8259 defines it, made before the text is decoded (the
// decoder itself accepts more: raw control characters and lone surrogate escapes in strings,
// unknown escapes such as \x41, numbers such as .5e1 and 1.).
//
// Beyond the grammar, the text must be well-formed UTF-8 without a byte order mark, and every
// \u escape of a surrogate must be a high one directly followed by a low one. Nesting deeper
// than kMaxJsonDepth arrays and objects is refused.

#include <QByteArray>
#include <QString>
#include <optional>

inline constexpr int kMaxJsonDepth = 512;

struct JsonSyntaxError {
  qsizetype offset = 0;  // of the first byte that does not fit
  QString reason;
};

// Nothing when `text` is one valid JSON text; else where and why it is not.
std::optional<JsonSyntaxError> findJsonSyntaxError(const QByteArray& text);
