#pragma once

// PreViewModel: the one observable application model of the process.
//
// The first access to shared() creates it and runs the start-up: the engine is started, the
// device name is pushed to it and the password's read begins (deletion(): the password and
// the allow-delete flag reach the engine once the store has answered), the stored resources are
// registered again and the Local tab's records listed, the engine's event handler is
// registered and the update check starts. The start-up runs on the main thread, which makes
// the first access in practice (building the main window); another thread that comes first
// has the main thread's event loop make the model and waits until it is ready. Every change
// of the published properties happens on the main thread. A QCoreApplication must exist.
//
// willChange() is emitted before any published property changes, the property's own signal
// after it.

#include <QObject>
#include <atomic>
#include <cstdint>

#include "deletion_settings.h"
#include "video_list_model.h"

class PreViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(int currentPageIndex READ currentPageIndex WRITE setCurrentPageIndex NOTIFY
                 currentPageIndexChanged)
  Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY windowHeightChanged)
  Q_PROPERTY(VideoList modelArray READ modelArray WRITE setModelArray NOTIFY modelArrayChanged)

 public:
  // The single instance, made and started on first use, once even when threads race.
  static PreViewModel& shared();

  PreViewModel(const PreViewModel&) = delete;
  PreViewModel& operator=(const PreViewModel&) = delete;

  // The selected tab: 0 Local, 1 URL, 2 Media Server.
  int currentPageIndex() const { return currentPageIndex_; }
  void setCurrentPageIndex(int index);
  // The height available to the resource list, in points (window frame height less 128).
  double windowHeight() const { return windowHeight_; }
  void setWindowHeight(double height);
  // The records of the selected tab, in display order.
  const VideoList& modelArray() const { return modelArray_; }
  void setModelArray(VideoList list);

  // Whether the version document names a newer version; set once by the update check.
  // Changes are not announced.
  bool newVersionAvail = false;

  // The deletion password and whether headsets may delete, as this run has them.
  DeletionSettings& deletion() { return deletion_; }

  // Removes the URL record with that engine id from the visible list, or else from the stored
  // URL list. Main thread only.
  void removeURLResource(qint64 lID);

  // The engine's event function: runs on the engine's receiver thread while the engine holds
  // its locks, so it only queues the work to the main thread and returns.
  static void handleEngineEvent(int32_t event, int32_t value);

 signals:
  void willChange();
  void currentPageIndexChanged();
  void windowHeightChanged();
  void modelArrayChanged();

 private:
  PreViewModel();
  static void createOnMainThread();
  void startUp();

  int currentPageIndex_ = 0;
  double windowHeight_ = 520;
  VideoList modelArray_;
  DeletionSettings deletion_;

  // Set once the instance exists; read by the event function without waiting for anything.
  static std::atomic<PreViewModel*> instance_;
};
