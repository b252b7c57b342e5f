#pragma once

// SingleInstance: one running application per user. The first instance owns a well-known
// name on the session D-Bus, with an org.freedesktop.Application object at the name's path
// (the dots turned into slashes) whose Activate asks it to bring its window forward. It also
// holds a lock file in the runtime directory ($XDG_RUNTIME_DIR) and listens on a local socket
// beside it, so that a later launch that reaches no session bus (or another one) finds it
// too. A later launch finds the name owned, or the lock held, and asks the first instance
// over the bus, or else over the socket, to bring its window forward.
//
//   SingleInstance instance(QStringLiteral("org.example.App"));
//   if (instance.claim() != SingleInstance::Launch::First) return 0;
//   connect(&instance, &SingleInstance::activationRequested, ...);
//
// The first instance keeps the name, the lock and the socket as long as the object lives.
// Main thread only; needs a QCoreApplication. A later launch waits at most about five seconds
// for the first instance's answer.

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace pontabo {

class SingleInstance final : public QObject {
  Q_OBJECT
 public:
  enum class Launch {
    // This process is the one instance.
    First,
    // Another instance runs and was asked to bring its window forward.
    ActivatedTheFirst,
    // Another instance runs (the name is owned or the lock held) but did not answer.
    FirstDidNotAnswer,
  };

  // `name`: the well-known bus name, which also names the lock file and the socket.
  explicit SingleInstance(const QString& name, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Once, before the application touches anything that one instance alone may touch.
  Launch claim();

  // The runtime directory's files that stand for the instance (for the tests).
  QString lockFileName() const;
  QString socketName() const;

 signals:
  // In the first instance: a later launch asked for the window.
  void activationRequested();

 private:
  bool busNameTakenByAnother();
  void releaseBusName();
  bool activateOverBus() const;
  bool activateOverSocket() const;
  void listenOnSocket();

  QString name_;
  QString runtimeDir_;
  bool ownsBusName_ = false;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};

// The name of the running application's instance.
inline constexpr const char* kApplicationBusName = "org.pontabo.Pontabo";

}  // namespace pontabo
