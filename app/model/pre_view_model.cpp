#include "pre_view_model.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <utility>

#include "CppWrapper.h"
#include "add_type.h"
#include "console_output.h"
#include "resource_adding.h"
#include "storage_manager.h"
#include "version_compare.h"

std::atomic<PreViewModel*> PreViewModel::instance_{nullptr};

PreViewModel& PreViewModel::shared() {
  static PreViewModel* const made = [] {
    auto* model = new PreViewModel();
    if (auto* app = QCoreApplication::instance(); app && model->thread() != app->thread()) {
      model->moveToThread(app->thread());
    }
    instance_.store(model, std::memory_order_release);
    model->startUp();
    return model;
  }();
  return *made;
}

PreViewModel::PreViewModel() = default;

void PreViewModel::startUp() {
  // 1. Initial state.
  setCurrentPageIndex(0);
  setWindowHeight(520);
  newVersionAvail = false;
  setModelArray({});

  // 2-3. Keep the display awake, start the engine. A failed start is not looked at.
  CppWrapper().preventSystemSleep();
  CppWrapper().InitPontabo();

  // 4-6. The settings the engine announces.
  StorageManager storage;
  CppWrapper().SetSelfName(storage.deviceID());
  CppWrapper().SetPassword(storage.loadPassword());
  CppWrapper().SetDeletable(storage.allowDelete());

  // 7. Register the stored resources again; the Local tab shows first.
  setModelArray(modelArray_ + reloadStoredResources());

  // 8. From now on the engine's events reach the model.
  CppWrapper().setSwCB(&PreViewModel::handleEngineEvent);

  // 9. The answer arrives on the main thread, or never.
  VersionCompare::shared().checkForUpdate([this](bool newer) { newVersionAvail = newer; });
}

void PreViewModel::setCurrentPageIndex(int index) {
  emit willChange();
  currentPageIndex_ = index;
  emit currentPageIndexChanged();
}

void PreViewModel::setWindowHeight(double height) {
  emit willChange();
  windowHeight_ = height;
  emit windowHeightChanged();
}

void PreViewModel::setModelArray(VideoList list) {
  emit willChange();
  modelArray_ = std::move(list);
  emit modelArrayChanged();
}

void PreViewModel::removeURLResource(qint64 lID) {
  const auto isThatURL = [lID](const VideoListModelPtr& record) {
    return record->type == AddType::kURL && record->lID == lID;
  };
  const auto shown = std::find_if(modelArray_.cbegin(), modelArray_.cend(), isThatURL);
  StorageManager storage;
  if (shown != modelArray_.cend()) {
    VideoList list = modelArray_;
    list.removeAt(shown - modelArray_.cbegin());
    setModelArray(std::move(list));
    storage.saveResources(modelArray_, AddType::kURL);
    return;
  }
  VideoList stored = storage.loadResources(AddType::kURL);
  const auto found = std::find_if(stored.cbegin(), stored.cend(),
                                  [lID](const VideoListModelPtr& r) { return r->lID == lID; });
  if (found != stored.cend()) stored.removeAt(found - stored.cbegin());
  storage.saveResources(stored, AddType::kURL);
}

void PreViewModel::handleEngineEvent(int32_t event, int32_t value) {
  PreViewModel* model = instance_.load(std::memory_order_acquire);
  if (model == nullptr) return;
  const qint64 id = value;
  QMetaObject::invokeMethod(
      model,
      [model, event, value, id] {
        model->removeURLResource(id);
        printLine(QStringLiteral("%1, %2").arg(event).arg(value));
      },
      Qt::QueuedConnection);
}
