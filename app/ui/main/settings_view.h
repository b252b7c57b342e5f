#pragma once

// SettingsView: the right end of the title bar: the help button, which opens
// the FAQ page in the user's browser, then the gear button that opens the
// settings sheet, 10 points apart at the trailing edge, inside the standard
// padding.
//
// The FAQ page is the localised text whose key is the English FAQ address on
// the maker's web server (makerWebPage("/en/faq/")); without a web host, or
// when that text is not a valid address, the help button opens nothing.
//
// Found by objectName: "HelpButton", "SettingButton".

#include <QProperty>
#include <QUrl>
#include <QWidget>

namespace pontabo::ui {

class HoverButton;
class SettingButton;

// Where the help button leads now; an empty URL when it leads nowhere.
QUrl helpPageAddress();

class SettingsView final : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsView(bool isHelpHovering, QWidget* parent = nullptr);

  QProperty<bool> isHelpHovering;

  static constexpr int kStandardPadding = 16;
  static constexpr int kSpacing = 10;
  static constexpr QSize kButtonSize{24, 24};

  // The help button's action.
  void openHelp();
  HoverButton* helpButton() const { return help_; }
  SettingButton* settingButton() const { return setting_; }

 private:
  HoverButton* help_;
  SettingButton* setting_;
};

}  // namespace pontabo::ui
