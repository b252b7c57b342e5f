#include "pontabo_app.h"

#include <QApplication>

#include "main/content_view.h"

int PontaboApp::main(int argc, char** argv) {
  QApplication app(argc, argv);
  ContentView content;
  content.setMinimumSize(900, 620);
  content.show();
  return app.exec();
}
