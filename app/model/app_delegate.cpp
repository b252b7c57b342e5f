/*
 * Ties aboutToQuit to a pool task that calls deInitThreads() through its own CppWrapper, so
 * quitting does not block on it.
 */
#include "app_delegate.h"

#include <QCoreApplication>
#include <QThreadPool>

#include "CppWrapper.h"

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
          &AppDelegate::applicationWillTerminate);
}

void AppDelegate::applicationWillTerminate() {
  QThreadPool::globalInstance()->start([] { CppWrapper().deInitThreads(); });
}
