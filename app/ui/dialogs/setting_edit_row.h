#pragma once

// One editable row of the settings sheet (the Device ID and the password): its label, its
// field and, in viewing mode, the Edit button; in editing mode the tick (commit) and cross
// (revert) buttons. Edit raises `isEditing`; tick and cross call the owner's commit and
// revert, which end the editing themselves. The hover flags are the owner's.
//
// Children by objectName: "Edit", "Tick", "Cross".

#include <QProperty>
#include <QString>
#include <QWidget>
#include <functional>

namespace pontabo::ui {

class HoverFillButton;
class HoverImageButton;

class SettingEditRow final : public QWidget {
  Q_OBJECT
 public:
  struct HoverFlags {
    QBindable<bool> edit;
    QBindable<bool> tick;
    QBindable<bool> cross;
  };

  // `field` is placed in a frame of 160 by 24 (the row takes it over).
  SettingEditRow(const QString& label, QWidget* field, QBindable<bool> isEditing,
                 HoverFlags hover, std::function<void()> commit, std::function<void()> revert,
                 QWidget* parent = nullptr);

  HoverFillButton* editButton() const { return edit_; }
  HoverImageButton* tickButton() const { return tick_; }
  HoverImageButton* crossButton() const { return cross_; }

 private:
  void showMode();

  QBindable<bool> isEditing_;
  HoverFillButton* edit_;
  HoverImageButton* tick_;
  HoverImageButton* cross_;
  QPropertyNotifier editingWatch_;
};

}  // namespace pontabo::ui
