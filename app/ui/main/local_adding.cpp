/*
 * Passes the URLs to addResources() and joins the records it returns to the current list with one
 * setValue(), so watchers see one change; when nothing is returned the list is left untouched.
 */
#include "main/local_adding.h"

#include "add_type.h"
#include "resource_adding.h"

namespace pontabo::ui {

void addFoldersToFront(QBindable<VideoList> modelArray, const QList<QUrl>& folders) {
  const VideoList added = addResources(folders, AddType::kFolder);
  if (added.isEmpty()) return;
  modelArray.setValue(added + modelArray.value());
}

void appendFiles(QBindable<VideoList> modelArray, const QList<QUrl>& files) {
  const VideoList added = addResources(files, AddType::kFile);
  if (added.isEmpty()) return;
  modelArray.setValue(modelArray.value() + added);
}

void addDroppedURL(QBindable<VideoList> modelArray, const QUrl& url) {
  if (isDirectory(url)) {
    // Tested first, so a directory named like clip.mp4 is still added as a folder.
    addFoldersToFront(modelArray, {url});
  } else if (isSupportedVideoFile(url)) {
    appendFiles(modelArray, {url});
  }
}

}  // namespace pontabo::ui
