#include "single_instance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QVariantMap>

namespace pontabo {
namespace {

constexpr int kAnswerWaitMs = 5000;
// What a later launch writes on the socket, and the first instance's answer.
constexpr char kActivateLine[] = "activate\n";
constexpr char kActivatedLine[] = "activated\n";
constexpr qint64 kLongestLine = 64;

QString objectPath(const QString& name) {
  return QLatin1Char('/') + QString(name).replace(QLatin1Char('.'), QLatin1Char('/'));
}

// The application interface of the desktop's launchers; only Activate is offered.
class ApplicationAdaptor final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
 public:
  explicit ApplicationAdaptor(SingleInstance* instance)
      : QDBusAbstractAdaptor(instance), instance_(instance) {}

 public slots:
  void Activate(const QVariantMap& platformData) {
    Q_UNUSED(platformData);
    emit instance_->activationRequested();
  }

 private:
  SingleInstance* instance_;
};

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent),
      name_(name),
      runtimeDir_(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)) {
  new ApplicationAdaptor(this);
}

SingleInstance::~SingleInstance() { releaseBusName(); }

QString SingleInstance::lockFileName() const { return runtimeDir_ + u'/' + name_ + QStringLiteral(".lock"); }

QString SingleInstance::socketName() const { return runtimeDir_ + u'/' + name_ + QStringLiteral(".socket"); }

SingleInstance::Launch SingleInstance::claim() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected() && busNameTakenByAnother()) {
    return activateOverBus() ? Launch::ActivatedTheFirst : Launch::FirstDidNotAnswer;
  }
  // Also with the name: an instance that reached no bus (or another one) holds only the lock.
  if (runtimeDir_.isEmpty()) return Launch::First;
  lock_ = std::make_unique<QLockFile>(lockFileName());
  // Held as long as the instance runs; one whose process is gone is taken over.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) {
    listenOnSocket();
    return Launch::First;
  }
  const bool heldByAnother = lock_->error() == QLockFile::LockFailedError;
  lock_.reset();
  // Without a lock file nothing tells whether another instance runs.
  if (!heldByAnother) return Launch::First;
  releaseBusName();
  return activateOverSocket() ? Launch::ActivatedTheFirst : Launch::FirstDidNotAnswer;
}

// Takes the name, unless another process owns it. A bus that fails to answer leaves the
// decision to the lock.
bool SingleInstance::busNameTakenByAnother() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The object first: a launch that finds the name finds the object there.
  bus.registerObject(objectPath(name_), this, QDBusConnection::ExportAdaptors);
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
      bus.interface()->registerService(name_, QDBusConnectionInterface::DontQueueService,
                                       QDBusConnectionInterface::DontAllowReplacement);
  ownsBusName_ = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
  if (!ownsBusName_) bus.unregisterObject(objectPath(name_));
  return reply.isValid() && !ownsBusName_;
}

void SingleInstance::releaseBusName() {
  if (!ownsBusName_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterService(name_);
  bus.unregisterObject(objectPath(name_));
  ownsBusName_ = false;
}

bool SingleInstance::activateOverBus() const {
  QDBusMessage call = QDBusMessage::createMethodCall(
      name_, objectPath(name_), QStringLiteral("org.freedesktop.Application"),
      QStringLiteral("Activate"));
  call << QVariantMap();
  const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, kAnswerWaitMs);
  return answer.type() == QDBusMessage::ReplyMessage;
}

bool SingleInstance::activateOverSocket() const {
  QLocalSocket socket;
  const QDeadlineTimer deadline(kAnswerWaitMs);
  socket.connectToServer(socketName());
  if (!socket.waitForConnected(int(deadline.remainingTime()))) return false;
  socket.write(kActivateLine);
  while (!socket.canReadLine()) {
    if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
      return false;
  }
  return socket.readLine(kLongestLine) == kActivatedLine;
}

void SingleInstance::listenOnSocket() {
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket left behind by an instance that ended without closing it: the lock is ours now.
  QLocalServer::removeServer(socketName());
  if (!server_->listen(socketName())) return;
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      connect(client, &QLocalSocket::readyRead, client, [this, client] {
        if (!client->canReadLine() && client->bytesAvailable() < kLongestLine) return;
        if (client->readLine(kLongestLine) == kActivateLine) {
          client->write(kActivatedLine);
          emit activationRequested();
        }
        client->disconnectFromServer();
      });
    }
  });
}

}  // namespace pontabo

#include "single_instance.moc"
