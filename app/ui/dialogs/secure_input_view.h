#pragma once

// SecureInputView: the password field of the settings sheet. A one-line field bound to `text`,
// masked while `isSecured` is true and plain otherwise, taking input only while `abled` is
// true, with `title` as its placeholder (and accessible name); an outline of radius 8; at the
// trailing end the eye button ("eyeslash" while masked, "eyeopen" while plain), which toggles
// `isSecured` whether or not the field takes input. On "707E97" while abled, else "3B475D".
// Return and focus changes do nothing. The owner gives it its frame (160 by 24 in the sheet).

#include <QProperty>
#include <QString>
#include <QWidget>

class QLineEdit;

namespace pontabo::ui {

class HoverImageButton;

class SecureInputView final : public QWidget {
  Q_OBJECT
 public:
  SecureInputView(QBindable<QString> text, bool isSecured, QBindable<bool> abled,
                  const QString& title, QWidget* parent = nullptr);

  QBindable<QString> text;
  QProperty<bool> isSecured;
  QBindable<bool> abled;
  const QString title;

  // The field (objectName "SecureInputField") and the eye button ("EyeButton").
  QLineEdit* field() const { return field_; }
  HoverImageButton* eyeButton() const { return eye_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showSecured();

  QLineEdit* field_;
  HoverImageButton* eye_;
  QPropertyNotifier textWatch_;
  QPropertyNotifier securedWatch_;
  QPropertyNotifier abledWatch_;
};

}  // namespace pontabo::ui
