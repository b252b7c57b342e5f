#pragma once

// A decimal integer written as an optional "+" or "-" and one or more ASCII digits, nothing
// else, within the signed 64-bit range; nothing for any other text.

#include <QString>
#include <optional>

std::optional<qint64> parseDecimalInteger(const QString& text);
