/*
 * Appends a gap to a box layout that soaks up spare room along its direction.
 */
#include "kit/spacer.h"

#include <QBoxLayout>
#include <QSpacerItem>

namespace pontabo::ui {

void addSpacer(QBoxLayout& layout, int atLeast) {
  const bool horizontal = layout.direction() == QBoxLayout::LeftToRight ||
                          layout.direction() == QBoxLayout::RightToLeft;
  // MinimumExpanding makes the size hint the lower bound, so atLeast holds when space is tight;
  // the 0 adds no thickness across.
  if (horizontal)
    layout.addSpacerItem(new QSpacerItem(atLeast, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
  else
    layout.addSpacerItem(new QSpacerItem(0, atLeast, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
}

}  // namespace pontabo::ui
