#pragma once

// Putting picked and dropped files and folders into the visible Local list: the
// records that addResources() returns go to the front of the list (folders) or
// to its end (files).

#include <QBindable>
#include <QList>
#include <QUrl>

#include "video_list_model.h"

namespace pontabo::ui {

// Registers and stores the folders; their records go to the front of the list,
// in order.
void addFoldersToFront(QBindable<VideoList> modelArray, const QList<QUrl>& folders);
// Registers and stores the files; their records go to the end of the list, in
// order.
void appendFiles(QBindable<VideoList> modelArray, const QList<QUrl>& files);
// One dropped local URL by its kind: a directory to the front, a supported
// video or subtitle file to the end; anything else is ignored without a
// message.
void addDroppedURL(QBindable<VideoList> modelArray, const QUrl& url);

}  // namespace pontabo::ui
