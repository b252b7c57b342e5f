#pragma once

// VideoListModel: one shared resource (file, folder, video URL or media server).
//
// Records are shared by pointer and compared by identity: the model's list, the rows and the
// dialogs hold the same objects, and two records with equal fields are different records.
// `lID` is the engine id of the current run (-1: not registered); stored ids are stale after
// a restart until the record is registered again.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <memory>

class VideoListModel {
 public:
  VideoListModel(QString name, QByteArray image, QString imageName, QString address, QString type,
                 QString domain, QString port, QString coding, qint64 lID);
  VideoListModel(const VideoListModel&) = delete;
  VideoListModel& operator=(const VideoListModel&) = delete;

  QString name;       // shown in the list
  QByteArray image;   // thumbnail bytes, empty when none
  QString imageName;  // built-in icon
  QString address;    // path, URL, or server host without scheme and port
  QString type;       // one of the record tags of AddType
  QString domain;     // SMB domain; for FTP servers the text encoding
  QString port;       // decimal text, servers only
  QString coding;     // text-encoding name, servers only
  qint64 lID;         // engine resource id of this run, -1 when not registered
};

using VideoListModelPtr = std::shared_ptr<VideoListModel>;
using VideoList = QList<VideoListModelPtr>;

// A new record; the only way to make one.
VideoListModelPtr makeVideoListModel(QString name, QByteArray image, QString imageName,
                                     QString address, QString type, QString domain, QString port,
                                     QString coding, qint64 lID);

Q_DECLARE_METATYPE(VideoListModelPtr)
