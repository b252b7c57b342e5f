#pragma once

// colorFromHex: the one conversion of the window's colour texts ("2a303b", "#1D232F") into
// colours.

#include <QColor>
#include <QString>

// Trims blanks and line breaks at both ends, removes every "#", scans an unsigned 64-bit
// hexadecimal number from the start (an optional "0x" prefix, digits up to the first other
// character; too many digits saturate at the largest value; no digit gives 0) and takes its
// low 24 bits as red, green and blue, in sRGB with `opacity`. Never fails.
QColor colorFromHex(const QString& hex, double opacity = 1.0);
