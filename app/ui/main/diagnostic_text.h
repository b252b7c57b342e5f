#pragma once

// The text form of a list in the printed diagnostic lines: "[a, b]", or with
// quoted items
// "["a", "b"]"; "[]" when empty.

#include <QString>
#include <QStringList>

namespace pontabo::ui {

QString listText(const QStringList& items, bool quoted);

}  // namespace pontabo::ui
