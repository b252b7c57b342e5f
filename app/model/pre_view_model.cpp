#include "pre_view_model.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "CppWrapper.h"
#include "add_type.h"
#include "console_output.h"
#include "resource_adding.h"
#include "storage_manager.h"
#include "version_compare.h"

std::atomic<PreViewModel*> PreViewModel::instance_{nullptr};

namespace {

// The instance once its start-up has finished, and the wait for it of other threads.
std::mutex readyMutex;
std::condition_variable readyChanged;
PreViewModel* readyModel = nullptr;  // guarded by readyMutex
std::atomic<PreViewModel*> readyFast{nullptr};

bool onMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

}  // namespace

void PreViewModel::createOnMainThread() {
  static bool created = false;  // main thread only
  if (created) return;
  created = true;
  auto* model = new PreViewModel();
  instance_.store(model, std::memory_order_release);
  model->startUp();
  {
    std::lock_guard lock(readyMutex);
    readyModel = model;
  }
  readyFast.store(model, std::memory_order_release);
  readyChanged.notify_all();
}

PreViewModel& PreViewModel::shared() {
  if (PreViewModel* model = readyFast.load(std::memory_order_acquire)) return *model;
  if (onMainThread()) {
    // The start-up starts the credential store's read and the update check, whose answers
    // come through the main thread's event loop, so it runs there, once. A use from inside the
    // start-up gets the instance while it is still starting.
    createOnMainThread();
    return *instance_.load(std::memory_order_acquire);
  }
  // Another thread came first: the main thread makes the model; wait until it is ready.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { createOnMainThread(); }, Qt::QueuedConnection);
  std::unique_lock lock(readyMutex);
  readyChanged.wait(lock, [] { return readyModel != nullptr; });
  return *readyModel;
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

  // 4-6. The settings the engine announces. The password comes from the credential store,
  // which answers later: until then deleting is off (and stays off for the run when the
  // password cannot be read).
  CppWrapper().SetSelfName(StorageManager().deviceID());
  deletion_.start();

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
