/*
 * Brings the application up and runs it until the event loop ends. main() sets up the
 * QApplication, its icon and the translations before body() builds the window, because widgets
 * such as WindowButton translate their texts while they are constructed. The exit status then goes
 * straight to _Exit, so the objects declared in main() are not destroyed.
 */
#include "pontabo_app.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

#include "first_paint_report.h"
#include "main/content_view.h"
#include "pontabo_window.h"
#include "pre_view_model.h"
#include "termination_signals.h"

namespace {

QColor colorFromHex(const char*) { return QColor(0x2a, 0x30, 0x3b); }

void installTranslations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  // Without a matching translation the source texts stay in use.
  if (translator->load(QLocale::system(), QStringLiteral("pontabo"), QStringLiteral("_"),
                       QStringLiteral(":/i18n"))) {
    QCoreApplication::installTranslator(translator);
  }
}

}  // namespace

int PontaboApp::main(int argc, char** argv) {
  QApplication application(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("pontabo"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/pontabo.svg")));
  installTranslations(application);

  PontaboApp app;
  std::unique_ptr<PontaboWindow> window = app.body();
  reportFirstPaint(window.get());
  window->show();
  const int status = QApplication::exec();

  // The engine's stop runs on a thread that nobody waits for: the process ends here.
  std::fflush(stdout);
  std::fflush(stderr);
  // _Exit need not flush the stdio buffers, hence the explicit flushes before it.
  std::_Exit(status);
}

PontaboApp::PontaboApp() { quitOnTerminationSignals(); }

std::unique_ptr<PontaboWindow> PontaboApp::body() {
  PreViewModel::shared();
  auto window = std::make_unique<PontaboWindow>();
  auto* content = new ContentView();
  content->setMinimumSize(PontaboWindow::kMinimumSize);
  QPalette palette = content->palette();
  palette.setColor(QPalette::Window, colorFromHex("2a303b"));
  content->setPalette(palette);
  // A child widget does not fill itself with its palette's Window colour unless this is set.
  content->setAutoFillBackground(true);
  window->setContent(content);
  return window;
}
