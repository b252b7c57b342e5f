#pragma once

// The main function of the application's Qt tests. Before anything reads a setting it points
// the configuration directory (XDG_CONFIG_HOME, where the settings file lives) at a temporary
// one, so no test touches the user's real settings.

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

namespace pontabo::test {

inline void isolateUserDirectories() {
  static QTemporaryDir scratch;
  if (!scratch.isValid()) std::abort();
  qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toLocal8Bit());
}

}  // namespace pontabo::test

#define PONTABO_QT_TEST_MAIN(TestObject)     \
  int main(int argc, char** argv) {          \
    pontabo::test::isolateUserDirectories(); \
    QCoreApplication app(argc, argv);        \
    TestObject test;                         \
    return QTest::qExec(&test, argc, argv);  \
  }
