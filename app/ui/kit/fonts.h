#pragma once

// Fonts and the standard colours of the window. Sizes are given in points, which are the
// window's logical pixels, so a font of n points is n logical pixels high.

#include <QColor>
#include <QFont>

namespace pontabo::ui {

// The desktop's default sans-serif family at `points`, in `weight`.
QFont systemFont(int points, QFont::Weight weight = QFont::Normal);
// "PingFang SC" at `points` when installed, else the default family.
QFont pingFangFont(int points);
// The third-level title style: the default family at 15 points.
QFont title3Font();

// The default text colour: white at 85% opacity (the window is always dark).
QColor defaultTextColor();
// The standard blue, "007AFF".
QColor standardBlue();

}  // namespace pontabo::ui
