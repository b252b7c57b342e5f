#pragma once

// Locks and unlocks the default collection of the private Secret Service that
// run-with-keyring starts, through the Secret Service's D-Bus API (and, to unlock without a
// prompt, the keyring daemon's own unlock call with the launcher's test password); and
// pauses that daemon (SIGSTOP) to make the store slow: every call waits until it goes on.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <csignal>
#include <cstdlib>
#include <sys/types.h>

namespace pontabo::test {

// A Secret Service secret: session, parameters, value, content type.
struct KeyringSecret {
  QDBusObjectPath session;
  QByteArray parameters;
  QByteArray value;
  QString contentType;
};

inline QDBusArgument& operator<<(QDBusArgument& arg, const KeyringSecret& secret) {
  arg.beginStructure();
  arg << secret.session << secret.parameters << secret.value << secret.contentType;
  arg.endStructure();
  return arg;
}
inline const QDBusArgument& operator>>(const QDBusArgument& arg, KeyringSecret& secret) {
  arg.beginStructure();
  arg >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
  arg.endStructure();
  return arg;
}

}  // namespace pontabo::test

Q_DECLARE_METATYPE(pontabo::test::KeyringSecret)

namespace pontabo::test {

inline QDBusMessage secretServiceCall(const QString& path, const QString& interface,
                                      const QString& method, const QList<QVariant>& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                     path, interface, method);
  call.setArguments(arguments);
  return QDBusConnection::sessionBus().call(call);
}

// The default collection's object path; empty when the service does not answer.
inline QString defaultCollection() {
  const QDBusMessage reply = secretServiceCall(
      QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
      QStringLiteral("ReadAlias"), {QStringLiteral("default")});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return qdbus_cast<QDBusObjectPath>(reply.arguments().first()).path();
}

// True when the service locked the default collection without asking for a prompt.
inline bool lockDefaultCollection() {
  const QString collection = defaultCollection();
  if (collection.isEmpty()) return false;
  const QDBusMessage reply = secretServiceCall(
      QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
      QStringLiteral("Lock"),
      {QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(collection)})});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return false;
  const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
  return locked.size() == 1 && locked.first().path() == collection;
}

// Unlocks the default collection with the keyring's password; true when that worked.
inline bool unlockDefaultCollection(const QByteArray& password) {
  qDBusRegisterMetaType<KeyringSecret>();
  const QString collection = defaultCollection();
  if (collection.isEmpty()) return false;
  const QDBusMessage session = secretServiceCall(
      QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
      QStringLiteral("OpenSession"),
      {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
  if (session.type() != QDBusMessage::ReplyMessage || session.arguments().size() != 2) {
    return false;
  }
  KeyringSecret secret{qdbus_cast<QDBusObjectPath>(session.arguments().at(1)), {}, password,
                       QStringLiteral("text/plain")};
  const QDBusMessage reply = secretServiceCall(
      QStringLiteral("/org/freedesktop/secrets"),
      QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
      QStringLiteral("UnlockWithMasterPassword"),
      {QVariant::fromValue(QDBusObjectPath(collection)), QVariant::fromValue(secret)});
  return reply.type() == QDBusMessage::ReplyMessage;
}

// The process of the private Secret Service: the owner of its name on this test's own session
// bus. 0 outside run-with-keyring (never the desktop's daemon) or when there is none.
inline pid_t privateSecretServiceProcess() {
  if (qEnvironmentVariable("PONTABO_KEYRING_INSIDE") != QLatin1String("1")) return 0;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
  call << QStringLiteral("org.freedesktop.secrets");
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
  return static_cast<pid_t>(reply.arguments().first().toUInt());
}

// Holds the private Secret Service stopped from pause() until resume() or the end of its
// life: the store answers nothing meanwhile, and every call waits in its socket.
class PausedSecretService {
 public:
  PausedSecretService() = default;
  PausedSecretService(const PausedSecretService&) = delete;
  PausedSecretService& operator=(const PausedSecretService&) = delete;
  ~PausedSecretService() { resume(); }

  // True when the daemon is stopped now.
  bool pause() {
    if (stopped_ != 0) return true;
    const pid_t daemon = privateSecretServiceProcess();
    if (daemon <= 0 || ::kill(daemon, SIGSTOP) != 0) return false;
    stopped_ = daemon;
    return true;
  }
  void resume() {
    if (stopped_ == 0) return;
    ::kill(stopped_, SIGCONT);
    stopped_ = 0;
  }

 private:
  pid_t stopped_ = 0;
};

}  // namespace pontabo::test
