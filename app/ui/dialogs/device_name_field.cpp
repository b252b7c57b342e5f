/*
 * Binds a line edit to a text property and an editing flag: bindFieldText ties the text, and a
 * notifier on the flag switches input on or off and repaints the frame, which paintEvent draws
 * from the same flag.
 */
#include "dialogs/device_name_field.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include "dialogs/setting_style.h"

namespace pontabo::ui {

DeviceNameField::DeviceNameField(QBindable<QString> boundText, QBindable<bool> boundEditing,
                                 const QString& placeholder, QWidget* parent)
    : QWidget(parent), text(boundText), editing(boundEditing), edit_(new QLineEdit(this)) {
  setObjectName(QStringLiteral("DeviceNameField"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(edit_);
  edit_->setObjectName(QStringLiteral("DeviceNameEdit"));
  styleSettingField(*edit_, placeholder);
  textWatch_ = bindFieldText(*edit_, text);
  edit_->setCursorPosition(0);
  edit_->setEnabled(editing.value());

  // The notifier runs only on later changes, so the starting state is set by hand above. update()
  // is needed because this widget, not the edit, paints the frame.
  editingWatch_ = editing.addNotifier([this] {
    edit_->setEnabled(editing.value());
    update();
  });
}

void DeviceNameField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintFieldFrame(painter, rect(), editing.value());
}

}  // namespace pontabo::ui
