#pragma once

// ContentView: the main window's content. For now only its background.

#include <QWidget>

class ContentView final : public QWidget {
  Q_OBJECT
 public:
  explicit ContentView(QWidget* parent = nullptr);
};
