#pragma once

// Holds back the application's quit while credential writes are still on their way to the
// store: a password committed just before quitting would otherwise be lost with the process.
// Every way of quitting (Ctrl+Q, closing the last window, SIGTERM and SIGHUP) reaches the
// application as one quit event; while a write is in flight this one is held, the windows are
// hidden, and the quit is asked for again once the store has answered, or after `limit` when
// it does not. Nothing waits meanwhile: the main loop goes on. Main thread only.

#include <QObject>
#include <chrono>

class QuitAfterCredentialWrites final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(QuitAfterCredentialWrites)

 public:
  explicit QuitAfterCredentialWrites(std::chrono::milliseconds limit, QObject* parent = nullptr);
  ~QuitAfterCredentialWrites() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void quitNow();

  std::chrono::milliseconds limit_;
  bool held_ = false;
  bool released_ = false;
};
