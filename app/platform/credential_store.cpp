#include "credential_store.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <vector>
#include <QList>
#include <QMap>
#include <utility>

namespace pontabo {
namespace {

// A job of this store's service for the account; it deletes itself once it has finished.
template <typename Job>
Job* newJob(const QString& service, const QString& account) {
  auto* job = new Job(service);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(account);
  return job;
}

// Writes and removals started and not yet answered, and who waits for none to be left; both
// touched on the application's thread only.
int writesAwaited = 0;
struct WritesFinishedWaiter {
  QPointer<QObject> context;
  std::function<void()> done;
};
std::vector<WritesFinishedWaiter> writesFinishedWaiters;

void lastWriteFinished() {
  std::vector<WritesFinishedWaiter> waiters;
  waiters.swap(writesFinishedWaiters);
  for (const WritesFinishedWaiter& waiter : waiters) {
    if (waiter.context != nullptr) waiter.done();
  }
}

// Starts the job; `finished` gets it when it ends, unless `context` is gone by then.
template <typename Job, typename Finished>
void startJob(Job* job, QObject* context, Finished finished) {
  Q_ASSERT(context != nullptr);
  QObject::connect(job, &QKeychain::Job::finished, context,
                   [job, finished = std::move(finished)] { finished(*job); });
  job->start();
}

// A write or removal: counted in flight until the store answers, whoever asked for it.
template <typename Job, typename Finished>
void startWriteJob(Job* job, QObject* context, Finished finished) {
  ++writesAwaited;
  QObject::connect(job, &QKeychain::Job::finished, job, [] {
    if (--writesAwaited == 0) lastWriteFinished();
  });
  startJob(job, context, std::move(finished));
}

// Whether a SearchItems reply says that the store holds no such item. It lists the unlocked
// and the locked matches apart, so a missing item can be told from one in a locked
// collection; only an answer with both lists empty counts.
bool holdsNoItem(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return false;
  const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
  const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
  return unlocked.isEmpty() && locked.isEmpty();
}

// Asks the Secret Service what it holds for the item's attributes (those QtKeychain files it
// under); `answer` gets whether it holds no such item.
void askWhetherNoItem(const QString& service, const QString& account, QObject* context,
                      std::function<void(bool)> answer) {
  using Attributes = QMap<QString, QString>;
  qDBusRegisterMetaType<Attributes>();
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
      QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
  // The schema attribute is left out on purpose: an item filed without it still counts.
  const Attributes attributes{{QStringLiteral("server"), service},
                              {QStringLiteral("user"), account}};
  call << QVariant::fromValue(attributes);
  // The watcher goes with the context, and the answer with it.
  auto* watcher =
      new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                   [watcher, answer = std::move(answer)] {
                     watcher->deleteLater();
                     answer(holdsNoItem(watcher->reply()));
                   });
}

}  // namespace

CredentialStore::CredentialStore(QString service) : service_(std::move(service)) {}

void CredentialStore::read(const QString& account, QObject* context, ReadDone done) const {
  auto* job = newJob<QKeychain::ReadPasswordJob>(service_, account);
  startJob(job, context,
           [service = service_, account, context,
            done = std::move(done)](const QKeychain::ReadPasswordJob& finished) {
             switch (finished.error()) {
               case QKeychain::NoError:
                 done({ReadStatus::Found, finished.textData()});
                 return;
               case QKeychain::EntryNotFound:
                 // An item in a locked collection is reported as not found as well; the
                 // store's own "no item" is trusted only when it says so itself.
                 askWhetherNoItem(service, account, context, [done](bool none) {
                   done({none ? ReadStatus::Missing : ReadStatus::Failed, {}});
                 });
                 return;
               default:
                 done({ReadStatus::Failed, {}});
             }
           });
}

void CredentialStore::write(const QString& account, const QString& text, QObject* context,
                            WriteDone done) {
  auto* job = newJob<QKeychain::WritePasswordJob>(service_, account);
  job->setTextData(text);
  startWriteJob(job, context,
                [done = std::move(done)](const QKeychain::WritePasswordJob& finished) {
                  done(finished.error() == QKeychain::NoError);
                });
}

void CredentialStore::remove(const QString& account, QObject* context, WriteDone done) {
  auto* job = newJob<QKeychain::DeletePasswordJob>(service_, account);
  startWriteJob(job, context,
                [done = std::move(done)](const QKeychain::DeletePasswordJob& finished) {
                  done(finished.error() == QKeychain::NoError ||
                       finished.error() == QKeychain::EntryNotFound);
                });
}

bool CredentialStore::writesInFlight() { return writesAwaited > 0; }

void CredentialStore::whenWritesFinished(QObject* context, std::function<void()> done) {
  Q_ASSERT(context != nullptr);
  if (writesAwaited == 0) {
    done();
    return;
  }
  writesFinishedWaiters.push_back({context, std::move(done)});
}

}  // namespace pontabo
