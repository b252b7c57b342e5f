#pragma once

// The main function of the application's widget tests: like PONTABO_QT_TEST_MAIN, with a
// QApplication on the offscreen platform unless the environment names another.

#include <QApplication>
#include <QTest>

#include "app_test_main.h"

#define PONTABO_WIDGET_TEST_MAIN(TestObject)                                           \
  int main(int argc, char** argv) {                                                    \
    pontabo::test::isolateUserDirectories();                                           \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    QApplication app(argc, argv);                                                      \
    TestObject test;                                                                   \
    return QTest::qExec(&test, argc, argv);                                            \
  }
