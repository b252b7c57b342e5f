#pragma once

// The pieces the server and URL dialogs share: their background, the title band, the labels
// in front of a field, the Cancel / confirm button row, line-break removal and the toast
// duration.

#include <QProperty>
#include <QtGlobal>
#include <cstdint>
#include <QString>
#include <utility>

class QBoxLayout;
class QLabel;
class QWidget;

namespace pontabo::ui {

class HoverFillButton;

// The padding the desktop puts around a padded view (around the URL editor and its outline).
inline constexpr int kStandardPadding = 16;
// The desktop's spacing between two views side by side in a stack. The dialogs' stacks put
// it only where two views meet; where a spacer stands between them, the spacer is the gap.
inline constexpr int kDefaultSpacing = 8;
// Every dialog message stays this long before it fades.
inline constexpr double kToastSeconds = 1.0;

// Paints `dialog` in the dialogs' background colour "3B475D".
void paintDialogBackground(QWidget& dialog);

// The title band: `text` in the default font and "1D232F", centred, on "707E97", as wide as
// offered and 42 high.
QLabel* titleBand(const QString& text, QWidget* parent);

// A label drawn like the address prefix: the text unchanged with padding 8, text colour
// "707E97" on "1D232F" at opacity 0.3, in a rounded rectangle of radius 8 outlined with a
// 1-point stroke of "2F3C51". A `width` above 0 fixes its width (the text centred).
QLabel* fieldTag(const QString& text, QWidget* parent, int width = 0);

// Adds the row of the two buttons, 136 by 35, 20 apart, centred: Cancel ("707E97", default
// text colour) and the confirm button `confirmText` ("1D60CF", text "FFFFFF" at 0.7), each at
// opacity 1.0 while its flag is raised by the pointer and 0.7 otherwise. Their object names
// are "cancelButton" and "confirmButton".
std::pair<HoverFillButton*, HoverFillButton*> addButtonRow(QBoxLayout& layout, QWidget* parent,
                                                           QBindable<bool> cancelHover,
                                                           QBindable<bool> OKHover,
                                                           const QString& confirmText);

// Whether an engine id may be handed to the engine (it fits a signed 32-bit integer).
inline bool fitsEngineId(qint64 lID) { return lID >= INT32_MIN && lID <= INT32_MAX; }

// The text with every run of carriage returns and line feeds removed.
QString withoutLineBreaks(const QString& text);

}  // namespace pontabo::ui

namespace pontabo::ui {

// A slot of at most `maxWidth` by `maxHeight` in a layout, over which `content` (a sibling:
// it gets the slot's parent) is laid centred at its own height and the slot's width, drawn
// beyond the slot where it is taller. So a 40-high field in a frame of at most 20 takes 20
// points of its stack and reaches 10 into the spaces above and below it. A `maxHeight` of
// QWIDGETSIZE_MAX is a frame as high as offered: the slot flexes, and where its stack offers
// less than the content's height, the content reaches beyond it.
QWidget* frameAtMost(QWidget* content, int maxWidth, int maxHeight, QWidget* parent);

}  // namespace pontabo::ui
