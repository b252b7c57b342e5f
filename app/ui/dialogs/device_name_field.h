#pragma once

// The Device ID field of the settings sheet: a plain one-line field bound to `text` with the
// placeholder (and accessible name) `placeholder`, inset 4 in a rounded frame that is
// "707E97" while `editing` and "3B475D" otherwise; it takes input only while `editing`.
// The owner gives it its frame (160 by 24 in the sheet).

#include <QProperty>
#include <QString>
#include <QWidget>

class QLineEdit;

namespace pontabo::ui {

class DeviceNameField final : public QWidget {
  Q_OBJECT
 public:
  DeviceNameField(QBindable<QString> text, QBindable<bool> editing, const QString& placeholder,
                  QWidget* parent = nullptr);

  QBindable<QString> text;
  QBindable<bool> editing;

  // The field itself (objectName "DeviceNameEdit").
  QLineEdit* lineEdit() const { return edit_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLineEdit* edit_;
  QPropertyNotifier textWatch_;
  QPropertyNotifier editingWatch_;
};

}  // namespace pontabo::ui
