#pragma once

// The platform's protected credential store (on Linux the Secret Service over D-Bus, reached
// through QtKeychain). Items are generic passwords of one fixed service, named by account.
// There is no plaintext fallback: when no protected store can be reached, reads and writes
// fail and nothing is written anywhere else.
//
// The calls block until the store has answered; they run a local event loop meanwhile, so a
// QCoreApplication must exist.

#include <QString>

namespace pontabo {

class CredentialStore {
 public:
  // Missing only when the store answered that it holds no such item; a locked collection or
  // a store that cannot be reached is Failed.
  enum class ReadStatus { Found, Missing, Failed };
  struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    QString text;  // the item's text when found
  };

  static constexpr const char* kServiceName = "Pontabo";

  explicit CredentialStore(QString service = QString::fromLatin1(kServiceName));

  ReadResult read(const QString& account) const;
  // Creates or replaces the item; true when it was written.
  bool write(const QString& account, const QString& text);
  // Deletes the item; true when it is gone (also when there was none).
  bool remove(const QString& account);

 private:
  QString service_;
};

}  // namespace pontabo
