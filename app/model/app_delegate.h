#pragma once

// AppDelegate: stops the sharing engine when the application terminates. It watches
// QCoreApplication::aboutToQuit, which every way of ending the application passes through:
// closing the main window, Ctrl+Q, SIGTERM or SIGHUP (see termination_signals.h) and the
// desktop session ending.

#include <QObject>

class AppDelegate final : public QObject {
  Q_OBJECT
 public:
  // Needs a QCoreApplication.
  explicit AppDelegate(QObject* parent = nullptr);

  // Hands the engine's stop (which takes at least 20 seconds while its threads run) to a
  // thread of the global thread pool and returns at once; nothing waits for it. The process
  // ends without waiting either (PontaboApp::main), so whatever part of the stop has not run
  // by then does not run.
  void applicationWillTerminate();
};
