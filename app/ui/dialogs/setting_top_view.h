#pragma once

// SettingTopView: the upper 360 by 160 of the settings sheet. A header with "SETTINGS" and the
// close button (which lowers `showingAlert`), the logo, "Dalumo Player", the version line and
// either "Up to date" or "New version out." with the Update button, which opens the download
// page (nothing when the build names no web host). Whether a new version is out is read from
// the shared model when the view is built.
//
// Children by objectName: "Close", "VersionLine", "UpToDate", "NewVersionOut", "Update".

#include <QProperty>
#include <QWidget>

namespace pontabo::ui {

class SettingTopView final : public QWidget {
  Q_OBJECT
 public:
  explicit SettingTopView(QBindable<bool> showingAlert, QWidget* parent = nullptr);

  QBindable<bool> showingAlert;
  QProperty<bool> hoverOnClose{false};

 private:
  QWidget* header();
  QWidget* productRow();
  QWidget* versionColumn();
};

}  // namespace pontabo::ui
