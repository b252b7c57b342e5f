#pragma once

// The lower cells of the settings sheet.
//
// selectSettingCell1   the allow-delete cell: a tick box with the question "Is it permitted to
//                      delete files on the PC\nfrom the VR headset?". Ticking it with an empty
//                      password (the field's current text, confirmed or not) opens the
//                      no-password warning instead; otherwise a click flips the flag, stores it
//                      under allowDelete and hands it to the engine.
// subAlertViewContent  the no-password warning: Cancel closes it and leaves deleting off;
//                      Continue closes it, stores and sends true and ticks the box.
// selectSettingCell2   the launch-at-login cell "Launch on startup.": a click registers the
//                      login item (unticked box) or unregisters it (ticked box); the box flips
//                      only when that worked; a failure prints its description as one line.
//
// Children by objectName: the tick boxes "AllowDeleteTick" and "LaunchAtLoginTick", the
// warning's "Cancel" and "Continue".

#include <QProperty>
#include <QString>
#include <QWidget>

namespace pontabo::ui {

class HoverFillButton;
class TickBox;

class selectSettingCell1 final : public QWidget {
  Q_OBJECT
 public:
  selectSettingCell1(QBindable<bool> showingSubAlert, QBindable<bool> isallowingDelete,
                     QBindable<QString> password, QWidget* parent = nullptr);

  QBindable<bool> showingSubAlert;
  QBindable<bool> isallowingDelete;
  QBindable<QString> password;

  TickBox* tickBox() const { return tick_; }

 private:
  void tickAction();

  TickBox* tick_;
};

class subAlertViewContent final : public QWidget {
  Q_OBJECT
 public:
  static constexpr QSize kSize{330, 160};

  subAlertViewContent(QBindable<bool> showingSubAlert, QBindable<bool> isTicking,
                      QWidget* parent = nullptr);

  QBindable<bool> showingSubAlert;
  QBindable<bool> isTicking;
  QProperty<bool> cancelHover{false};
  QProperty<bool> OKHover{false};

 private:
  void cancelAction();
  void continueAction();
};

class selectSettingCell2 final : public QWidget {
  Q_OBJECT
 public:
  // `ticked`: the box's starting state (whether the login item is registered).
  explicit selectSettingCell2(bool ticked, QWidget* parent = nullptr);

  QProperty<bool> isTicking;

  TickBox* tickBox() const { return tick_; }

 private:
  void tickAction();

  TickBox* tick_;
};

}  // namespace pontabo::ui
