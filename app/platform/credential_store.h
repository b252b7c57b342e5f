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
#include <chrono>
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

  // For the program's end only, once its event loop has returned (never while an event is
  // being handled): lets the writes and removals still in flight finish, waiting at most
  // `limit`, so a password committed just before quitting is not lost with the process.
  // true: none is left.
  static bool finishWrites(std::chrono::milliseconds limit);

 private:
  QString service_;
};

}  // namespace pontabo
