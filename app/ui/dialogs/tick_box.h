#pragma once

// The tick box of the settings cells: the image "tick" while `ticked` is true, else "notick",
// 14 by 14. It is a checkable button whose checked state always shows `ticked`: a click only
// emits clicked(); the owner decides whether the state flips.

#include <QProperty>
#include <QString>

#include "kit/hover_button.h"

namespace pontabo::ui {

class TickBox final : public HoverButton {
  Q_OBJECT
 public:
  TickBox(QBindable<bool> ticked, const QString& accessibleName, QWidget* parent = nullptr);

  QString shownImage() const;

 protected:
  void nextCheckState() override {}
  void paintEvent(QPaintEvent* event) override;

 private:
  QBindable<bool> ticked_;
  QPropertyNotifier tickedWatch_;
};

}  // namespace pontabo::ui
