#pragma once

// Decimal texts: numbers read from and written as the user and the log see them.

// A decimal integer written as an optional "+" or "-" and one or more ASCII digits, nothing
// else, within the signed 64-bit range; nothing for any other text.

#include <QString>
#include <optional>

std::optional<qint64> parseDecimalInteger(const QString& text);

// The text a double shows by default: the shortest form that reads back as the same number,
// with ".0" when it has no fraction (620 gives "620.0", 522.5 gives "522.5").
QString defaultDoubleText(double value);
