#pragma once

// ModelState: the shared model's published properties as bindable state of the window.
//
// Views bind to &state.currentPageIndex, &state.windowHeight and &state.modelArray like to
// any other owner's QProperty (binding.h); writing one of them writes the model, and every
// change the model announces reaches them. Build one ModelState for the window (its content
// view owns it) over PreViewModel::shared().

#include <QObject>
#include <QProperty>

#include "pre_view_model.h"

namespace pontabo::ui {

class ModelState final : public QObject {
 public:
  explicit ModelState(PreViewModel& model, QObject* parent = nullptr);

  PreViewModel& model;
  QProperty<int> currentPageIndex;
  QProperty<double> windowHeight;
  QProperty<VideoList> modelArray;

 private:
  QPropertyNotifier pageLink_;
  QPropertyNotifier heightLink_;
  QPropertyNotifier listLink_;
};

}  // namespace pontabo::ui
