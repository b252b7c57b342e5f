#include "pontabo_app.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "console_output.h"
#include "first_paint_report.h"
#include "kit/localized.h"
#include "main/color_from_hex.h"
#include "main/content_view.h"
#include "pontabo_window.h"
#include "pre_view_model.h"
#include "quit_after_credential_writes.h"
#include "single_instance.h"
#include "termination_signals.h"

namespace {
// How long the end of the program waits for credential writes still in flight.
constexpr std::chrono::seconds kCredentialWritesAtQuit{5};
}  // namespace

void PontaboApp::prepare(QApplication& application) {
  QGuiApplication::setDesktopFileName(QStringLiteral("pontabo"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/pontabo.svg")));
  pontabo::ui::installTranslations(application);
}

int PontaboApp::main(int argc, char** argv) {
  QApplication application(argc, argv);
  // A later launch hands over to the running instance before it starts the engine or touches
  // a setting: two instances would both announce the computer and overwrite each other's
  // stored lists.
  pontabo::SingleInstance instance(QString::fromLatin1(pontabo::kApplicationBusName));
  switch (instance.claim()) {
    case pontabo::SingleInstance::Launch::First:
      break;
    case pontabo::SingleInstance::Launch::ActivatedTheFirst:
      return 0;
    case pontabo::SingleInstance::Launch::FirstDidNotAnswer:
      printLine(QStringLiteral("Pontabo is already running, but its window did not answer."));
      return 0;
  }
  prepare(application);

  PontaboApp app;
  std::unique_ptr<PontaboWindow> window = app.body();
  QObject::connect(&instance, &pontabo::SingleInstance::activationRequested, window.get(),
                   &PontaboWindow::bringForward);
  reportFirstPaint(window.get());
  window->show();
  const int status = QApplication::exec();

  // The engine's stop runs on a thread that nobody waits for: the process ends here.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

PontaboApp::PontaboApp() {
  quitOnTerminationSignals();
  static bool quitGateInstalled = false;  // main thread only
  if (quitGateInstalled) return;
  quitGateInstalled = true;
  new QuitAfterCredentialWrites(kCredentialWritesAtQuit, qApp);  // lives with the application
}

std::unique_ptr<PontaboWindow> PontaboApp::body() {
  PreViewModel::shared();
  auto window = std::make_unique<PontaboWindow>();
  auto* content = new ContentView();
  content->setMinimumSize(MainWindowFrame::kMinimumSize);
  QPalette palette = content->palette();
  palette.setColor(QPalette::Window, colorFromHex(QStringLiteral("2a303b")));
  content->setPalette(palette);
  content->setAutoFillBackground(true);
  window->setContent(content);
  return window;
}
