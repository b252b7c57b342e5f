/*
 * Links three properties of the shared model to local ones in both directions. Each link starts by
 * copying the model's value into its property, so the properties must stay declared before the
 * links, which are also destroyed first.
 */
#include "kit/model_state.h"

#include "kit/binding.h"

namespace pontabo::ui {

ModelState::ModelState(PreViewModel& m, QObject* parent)
    : QObject(parent),
      model(m),
      pageLink_(mirrorProperty(currentPageIndex, &m, &PreViewModel::currentPageIndex,
                               &PreViewModel::setCurrentPageIndex,
                               &PreViewModel::currentPageIndexChanged, this)),
      heightLink_(mirrorProperty(windowHeight, &m, &PreViewModel::windowHeight,
                                 &PreViewModel::setWindowHeight,
                                 &PreViewModel::windowHeightChanged, this)),
      listLink_(mirrorProperty(modelArray, &m, &PreViewModel::modelArray,
                               &PreViewModel::setModelArray, &PreViewModel::modelArrayChanged,
                               this)) {}

}  // namespace pontabo::ui
