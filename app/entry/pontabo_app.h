#pragma once

// PontaboApp: the application's top level. It holds the one AppDelegate of the process and
// builds the one window: ContentView over the whole window on "2a303b" (the strip of the
// hidden title bar included), at least 900 by 620, with the shared model, whose first use
// this is: making it starts the engine.

#include <memory>

#include "app_delegate.h"

class PontaboWindow;
class QApplication;

class PontaboApp {
 public:
  // The program entry: the application with its translations, the window, the event loop.
  // Ends the process when the loop ends, without waiting for the engine's stop.
  static int main(int argc, char** argv);
  // What the program entry sets up before the window: the desktop entry's name (the window's
  // application id), the icon and the translation table of the system's locale.
  static void prepare(QApplication& application);

  // Makes the delegate and lets SIGTERM and SIGHUP quit the application through it; needs a
  // QCoreApplication.
  PontaboApp();

  // The window with its content, not shown yet.
  std::unique_ptr<PontaboWindow> body();

  AppDelegate& appDelegate() { return _appDelegate; }

 private:
  AppDelegate _appDelegate;
};
