#pragma once

// A stand-in file manager for the tests: owns org.freedesktop.FileManager1 on the session
// bus (the tests' private one) over a connection of its own and records every ShowItems
// call's URIs, answering each. Gone (name and connection) with the object.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include "file_manager.h"

namespace pontabo::test {

class FileManagerRecorder final : public QDBusVirtualObject {
 public:
  FileManagerRecorder()
      : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                  QStringLiteral("file-manager-recorder"))) {
    registered_ = connection_.registerVirtualObject(QString::fromLatin1(kFileManagerPath), this) &&
                  connection_.registerService(QString::fromLatin1(kFileManagerService));
  }
  ~FileManagerRecorder() override {
    connection_.unregisterService(QString::fromLatin1(kFileManagerService));
    connection_.unregisterObject(QString::fromLatin1(kFileManagerPath));
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager-recorder"));
  }

  bool registered() const { return registered_; }
  QList<QStringList> calls() const {
    QMutexLocker lock(&mutex_);
    return calls_;
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String(kFileManagerInterface) ||
        message.member() != QLatin1String("ShowItems") || message.arguments().size() != 2)
      return false;
    {
      QMutexLocker lock(&mutex_);
      calls_ << message.arguments().first().toStringList();
    }
    connection.send(message.createReply());
    return true;
  }
  QString introspect(const QString&) const override { return {}; }

 private:
  QDBusConnection connection_;
  bool registered_ = false;
  mutable QMutex mutex_;
  QList<QStringList> calls_;
};

}  // namespace pontabo::test
