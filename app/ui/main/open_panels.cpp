/*
 * Builds the two file dialogs on one shared helper, which sets up a non-modal panel and ties the
 * completion to its accepted signal. Each opener then narrows what can be chosen, shows the panel
 * and returns at once.
 */
#include "main/open_panels.h"

#include <QFileDialog>

#include "kit/localized.h"
#include "resource_adding.h"

namespace pontabo::ui {

namespace {

QFileDialog* openPanel(QWidget* parent, const QString& name, QFileDialog::FileMode mode,
                       PanelCompletion completion) {
  auto* panel = new QFileDialog(parent);
  panel->setObjectName(name);
  // The panel deletes itself once closed, so callers must not keep the returned pointer beyond
  // that.
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setOption(QFileDialog::DontUseNativeDialog);
  panel->setFileMode(mode);
  panel->setAcceptMode(QFileDialog::AcceptOpen);
  panel->setLabelText(QFileDialog::Accept, localized("Open"));
  panel->setWindowModality(Qt::NonModal);
  // The panel is also the connection's context, so the completion is released along with it.
  QObject::connect(panel, &QDialog::accepted, panel, [panel, completion = std::move(completion)] {
    completion(panel->selectedUrls());
  });
  return panel;
}

}  // namespace

QString acceptedExtensionsFilter() {
  QStringList patterns;
  for (const QString& extension : acceptedVideoExtensions())
    patterns.append(QStringLiteral("*.") + extension);
  return patterns.join(u' ');
}

QFileDialog* openFilePanel(QWidget* parent, PanelCompletion completion) {
  QFileDialog* panel = openPanel(parent, QStringLiteral("FilePanel"), QFileDialog::ExistingFile,
                                 std::move(completion));
  // Bare patterns without a "Name (...)" wrapper: QFileDialog then splits the whole string at its
  // spaces.
  panel->setNameFilter(acceptedExtensionsFilter());
  panel->show();
  return panel;
}

QFileDialog* openFolderPanel(QWidget* parent, PanelCompletion completion) {
  QFileDialog* panel = openPanel(parent, QStringLiteral("FolderPanel"), QFileDialog::Directory,
                                 std::move(completion));
  panel->setOption(QFileDialog::ShowDirsOnly);
  panel->setOption(QFileDialog::ReadOnly, false);
  panel->show();
  return panel;
}

}  // namespace pontabo::ui
