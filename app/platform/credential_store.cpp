#include "credential_store.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QList>
#include <QMap>
#include <utility>

namespace pontabo {
namespace {

// Runs a job to its end; the job is not deleted by itself so its result can be read.
void runToEnd(QKeychain::Job& job) {
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
}

// What the Secret Service holds for the item's attributes (those QtKeychain files it under).
// SearchItems answers with the unlocked and the locked matches apart, so a missing item can
// be told from one in a locked collection. The store's own "no item" is trusted only when it
// answered and both lists are empty.
bool secretServiceHoldsNoItem(const QString& service, const QString& account) {
  using Attributes = QMap<QString, QString>;
  qDBusRegisterMetaType<Attributes>();
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
      QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
  // The schema attribute is left out on purpose: an item filed without it still counts.
  const Attributes attributes{{QStringLiteral("server"), service},
                              {QStringLiteral("user"), account}};
  call << QVariant::fromValue(attributes);
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return false;
  const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
  const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
  return unlocked.isEmpty() && locked.isEmpty();
}

}  // namespace

CredentialStore::CredentialStore(QString service) : service_(std::move(service)) {}

CredentialStore::ReadResult CredentialStore::read(const QString& account) const {
  QKeychain::ReadPasswordJob job(service_);
  job.setKey(account);
  runToEnd(job);
  switch (job.error()) {
    case QKeychain::NoError:
      return {ReadStatus::Found, job.textData()};
    case QKeychain::EntryNotFound:
      // An item in a locked collection is reported as not found as well.
      if (secretServiceHoldsNoItem(service_, account)) return {ReadStatus::Missing, {}};
      return {ReadStatus::Failed, {}};
    default:
      return {ReadStatus::Failed, {}};
  }
}

bool CredentialStore::write(const QString& account, const QString& text) {
  QKeychain::WritePasswordJob job(service_);
  job.setKey(account);
  job.setTextData(text);
  runToEnd(job);
  return job.error() == QKeychain::NoError;
}

bool CredentialStore::remove(const QString& account) {
  QKeychain::DeletePasswordJob job(service_);
  job.setKey(account);
  runToEnd(job);
  return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

}  // namespace pontabo
