#pragma once

// The open panels of the ADD pop-over, shown without blocking: the completion
// runs with the chosen URLs when the user confirms ("Open"), and not at all
// when the user cancels.
//   file panel    files only, one of them, only with one of the 36 accepted
//   extensions folder panel  directories only, one of them; creating a new
//   folder is offered
// The panels are the toolkit's own file dialog (objectName "FilePanel" or
// "FolderPanel"), so the confirm text and the filters hold on every desktop.

#include <QList>
#include <QUrl>
#include <functional>

class QFileDialog;
class QWidget;

namespace pontabo::ui {

using PanelCompletion = std::function<void(const QList<QUrl>& chosen)>;

QFileDialog* openFilePanel(QWidget* parent, PanelCompletion completion);
QFileDialog* openFolderPanel(QWidget* parent, PanelCompletion completion);
// The file panel's name filter: the accepted extensions in their order, as
// "*.mp4 *.flv ...".
QString acceptedExtensionsFilter();

}  // namespace pontabo::ui
