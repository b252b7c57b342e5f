#pragma once

// The settings sheet and the gear button that opens it.
//
// SettingButton: the gear button of the title bar, made without arguments:
//     auto* gear = new SettingButton;        // the owner gives it its frame, e.g.
//     gear->setFixedSize(24, 24);            // setFixedSize(24, 24) in the title bar
// It shows "setting" ("setting_highlight" while hovered), at most 16 by 16, centred in
// whatever frame it is given (the hover area is the whole frame). A click toggles
// showingAlert; while it is true the settings sheet (360 by 330, objectName "Sheet") is open
// over the button's window, its content built afresh from what is stored at that moment.
//
// SettingSheetContent: that content on its own, for whoever presents the sheet another way:
//     SheetPresenter sheet{anchor, &showingAlert, SettingSheetContent::kSize,
//                          [&] { return new SettingSheetContent(&showingAlert); }};
// SettingTopView (360 by 160) above SettingAlertView (360 by 170); the close button lowers
// `showingAlert`. Build a new one for every opening: each reads the stores when it is built.

#include <QProperty>
#include <QWidget>

#include "kit/hover_button.h"

namespace pontabo::ui {

class SettingAlertView;
class SettingTopView;
class SheetPresenter;

class SettingSheetContent final : public QWidget {
  Q_OBJECT
 public:
  static constexpr QSize kSize{360, 330};

  explicit SettingSheetContent(QBindable<bool> showingAlert, QWidget* parent = nullptr);

  SettingTopView* topView() const { return top_; }
  SettingAlertView* alertView() const { return alert_; }

 private:
  SettingTopView* top_;
  SettingAlertView* alert_;
};

class SettingButton final : public HoverButton {
  Q_OBJECT
 public:
  explicit SettingButton(QWidget* parent = nullptr);

  // isHovering() is the hover flag (HoverButton).
  QProperty<bool> showingAlert{false};

  // The open sheet, or nullptr.
  QWidget* sheet() const;
  // The image shown now: "setting_highlight" while hovered, else "setting".
  QString shownImage() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SheetPresenter* presenter_;
};

}  // namespace pontabo::ui
