/*
 * Filters the application's events and takes a quit through two flags: held_ swallows repeated
 * quits while writes are pending, and released_ lets through the one that quitNow asks for.
 */
#include "quit_after_credential_writes.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "credential_store.h"

QuitAfterCredentialWrites::QuitAfterCredentialWrites(std::chrono::milliseconds limit,
                                                     QObject* parent)
    : QObject(parent), limit_(limit) {
  qApp->installEventFilter(this);
}

QuitAfterCredentialWrites::~QuitAfterCredentialWrites() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool QuitAfterCredentialWrites::eventFilter(QObject* watched, QEvent* event) {
  if (watched != qApp || event->type() != QEvent::Quit || released_) return false;
  if (held_) return true;  // already waiting for the store
  if (!pontabo::CredentialStore::writesInFlight()) return false;
  held_ = true;
  for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
  pontabo::CredentialStore::whenWritesFinished(this, [this] { quitNow(); });
  // Whichever comes second, the store's answer or this timer, finds released_ set and does
  // nothing.
  QTimer::singleShot(limit_, this, [this] { quitNow(); });
  return true;
}

void QuitAfterCredentialWrites::quitNow() {
  if (released_) return;
  // Set before quitting, or the filter would swallow the new event as already held.
  released_ = true;
  QCoreApplication::quit();
}
