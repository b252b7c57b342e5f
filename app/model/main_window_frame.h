#pragma once

// What the views know of the application's main window, which the application entry makes
// (PontaboWindow). It has no decorations: a strip kSafeAreaTopInset high at its top stands for
// the hidden title bar, and the title band that the content places right below the strip
// moves the window too. The window registers itself as the application's first window; the
// resource list hooks its WindowDelegate on it. Main thread only.

#include <QSize>

class QWidget;

namespace MainWindowFrame {

// The top inset of the safe area: the strip of the hidden title bar. Views whose backgrounds
// ignore the safe area draw into it; the rest of the content starts below it.
inline constexpr int kSafeAreaTopInset = 28;
// The title band below the strip.
inline constexpr int kTitleBandHeight = 40;
inline constexpr QSize kMinimumSize{900, 620};

}  // namespace MainWindowFrame

// The application's first window (the main window), once it is made; null before and after.
QWidget* applicationFirstWindow();
// Makes `window` the first window, unless there is one already.
void claimApplicationFirstWindow(QWidget* window);
