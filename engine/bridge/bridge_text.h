#pragma once

// Text conversion between the application (QString) and the engine (UTF-8 byte strings).

#include <QString>

#include <string>

namespace pontabo::bridge {

// The text's UTF-8 bytes up to its first NUL character.
std::string toEngineText(const QString& text);

// The bytes read as UTF-8, each invalid sequence replaced by U+FFFD. Never a null QString:
// an empty engine text gives an empty, non-null text.
QString fromEngineText(const std::string& bytes);

}  // namespace pontabo::bridge
