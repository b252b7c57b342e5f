#pragma once

// The rule for deletion passwords: ASCII letters and digits only, at most 20 characters.

#include <QString>

namespace pontabo::ui {

constexpr int kPasswordMaxLength = 20;

// `value` with every user-perceived character (grapheme cluster: a letter with a combining
// mark is one character) that is not a single ASCII letter or digit dropped, cut to its first
// 20 characters. A value that passed comes back unchanged.
QString filteredPassword(const QString& value);

}  // namespace pontabo::ui
