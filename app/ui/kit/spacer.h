#pragma once

// "A spacer of at least n": a flexible space along the layout's direction that is never
// shorter than n.

class QBoxLayout;

namespace pontabo::ui {

void addSpacer(QBoxLayout& layout, int atLeast = 0);

}  // namespace pontabo::ui
