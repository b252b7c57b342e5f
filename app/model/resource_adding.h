#pragma once

// Turning paths, file URLs and server settings into records, registering files, folders and
// URLs with the engine (a new CppWrapper per call), and registering every stored resource
// again at start. These functions touch no view state: callers put the returned records into
// the visible list.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "video_list_model.h"

// Equal texts under Unicode canonical equivalence (composed and decomposed forms alike).
bool canonicallyEqual(const QString& a, const QString& b);
// Whether a record of the list has that name, compared canonically.
bool nameIsListed(const VideoList& list, const QString& name);
// The URL's last path component, decoded; for a path ending in "/" the one before it.
QString lastPathComponent(const QUrl& url);

// The 36 extensions (lower case) accepted as video or subtitle files.
const QStringList& acceptedVideoExtensions();

// The URL's is-directory value; false when it cannot be read.
bool isDirectory(const QUrl& url);
// Whether the URL's path extension, lower-cased, is an accepted one.
bool isSupportedVideoFile(const QUrl& url);

// The path with its percent-encoding decoded (bytes read as UTF-8); the path unchanged when
// it is not valid percent-encoding.
QString percentDecodedPath(const QString& path);
// Built-in icons by record kind.
QString fileImageName(const QString& decodedPath);
QString serverImageName(const QString& type);

// For each existing path, in order: registers it and makes a folder (file) record. A path
// that does not exist prints "文件夹不存在" ("文件不存在") and is skipped.
VideoList addFolderResources(const QStringList& paths);
VideoList addFileResources(const QStringList& paths);
// Adds picked or dropped files or folders (tag "addTypeFile" or "addTypeFolder"): records
// whose name is already in the stored list of that tag are dropped (their engine
// registration stays); the others are appended to the stored list and returned.
VideoList addResources(const QList<QUrl>& urls, const QString& type);
// What a tab shows: for "addTypeFile" the stored folders then the stored files.
VideoList loadResourceModels(const QString& tabType);
// Registers the URL and makes its record; checks and saves nothing.
VideoListModelPtr makeURLModel(const QString& url);
// A media-server record; no engine call.
VideoListModelPtr makeServerModel(const QString& name, const QString& address, const QString& type,
                                  const QString& domain, const QString& port, const QString& coding,
                                  qint64 lID);
// At start: registers the stored URLs, folders, files and media servers again in that order,
// rewrites the four stored lists with this run's ids, and returns the folders then the files.
// Stored folder and file addresses are registered exactly as stored (they were decoded when
// added); one that no longer exists prints its line and leaves its list.
VideoList reloadStoredResources();
