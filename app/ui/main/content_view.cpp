#include "main/content_view.h"

ContentView::ContentView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ContentView"));
}
