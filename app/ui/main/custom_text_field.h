#pragma once

// CustomTextField: the single-line entry of the server dialogs: a plain field 30 high with 5
// of padding on every side (40 high in all), on "707E97", white text, corners of radius 8.
// `text` is the dialog's value, kept equal to the field both ways; pressing Return or leaving
// the field does nothing more. The placeholder is also the field's accessible name.

#include <QProperty>
#include <QString>
#include <QWidget>

class QLineEdit;

namespace pontabo::ui {

class CustomTextField final : public QWidget {
  Q_OBJECT
 public:
  CustomTextField(QBindable<QString> text, const QString& placeHolder, QWidget* parent = nullptr);

  QBindable<QString> text;
  const QString placeHolder;

  QLineEdit* lineEdit() const { return edit_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLineEdit* edit_;
  QPropertyNotifier textWatch_;
};

}  // namespace pontabo::ui
