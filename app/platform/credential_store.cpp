#include "credential_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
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
      return {ReadStatus::Missing, {}};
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
