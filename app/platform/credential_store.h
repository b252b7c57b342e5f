#pragma once

// The platform's protected credential store (on Linux the Secret Service over D-Bus, reached
// through QtKeychain). Items are generic passwords of one fixed service, named by account.
// There is no plaintext fallback: when no protected store can be reached, reads and writes
// fail and nothing is written anywhere else.
//
// Every call starts the store's job and returns at once; the answer comes later through the
// calling thread's event loop (a D-Bus call may take up to 25 s). It is handed to `done` only
// while `context` exists: a context destroyed meanwhile gets nothing, and nothing waits for
// the answer. Nothing here runs an event loop of its own. Meant for the thread of the
// QCoreApplication, which must exist.

#include <QString>
#include <functional>

class QObject;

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
  using ReadDone = std::function<void(const ReadResult&)>;
  // true: written (remove: gone, also when there was none).
  using WriteDone = std::function<void(bool)>;

  static constexpr const char* kServiceName = "Pontabo";

  explicit CredentialStore(QString service = QString::fromLatin1(kServiceName));

  // `context` must not be null.
  void read(const QString& account, QObject* context, ReadDone done) const;
  // Creates or replaces the item.
  void write(const QString& account, const QString& text, QObject* context, WriteDone done);
  // Deletes the item.
  void remove(const QString& account, QObject* context, WriteDone done);

  // Whether writes or removals, whoever asked for them, wait for the store's answer.
  static bool writesInFlight();
  // `done` runs once no write or removal is in flight any more: at once when none is, else
  // from the event loop when the last one is answered (failed or not), while `context`
  // exists.
  static void whenWritesFinished(QObject* context, std::function<void()> done);

 private:
  QString service_;
};

}  // namespace pontabo
