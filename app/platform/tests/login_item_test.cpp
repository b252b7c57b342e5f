// The login item as the desktop sees it: the entry's place, its Exec line run by the
// desktop's own launcher (gio launch, which starts an entry as the session does at login),
// removal and the failures. Nothing here touches the user's real autostart directory: the
// test main points XDG_CONFIG_HOME at a temporary directory, and HOME (of the launcher too) is
// set to another one.

#include "login_item.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app_test_main.h"

using pontabo::LoginItem;

namespace {

// A program at `path` that writes the path it was started as into `marker`.
bool writeProbe(const QString& path, const QString& marker) {
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  QFile probe(path);
  if (!probe.open(QIODevice::WriteOnly)) return false;
  probe.write("#!/bin/sh\nprintf '%s' \"$0\" > \"" + QFile::encodeName(marker) + "\"\n");
  probe.close();
  return probe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString entryText(const LoginItem& item) {
  QFile entry(item.entryPath());
  if (!entry.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(entry.readAll());
}

}  // namespace

class LoginItemTest : public QObject {
  Q_OBJECT

 private slots:
  void entryRunsTheProgram_data() {
    QTest::addColumn<QString>("directoryName");
    QTest::newRow("plain") << "bin";
    QTest::newRow("blank") << "my programs";
    QTest::newRow("quotes") << "it's \"here\"";
    QTest::newRow("shell characters") << "a$HOME`id`;|&<>*?#()~";
    QTest::newRow("backslash") << "back\\slash\\t";
  }

  void entryRunsTheProgram() {
    QFETCH(QString, directoryName);
    QTemporaryDir scratch;
    const QString program = scratch.filePath(directoryName + QStringLiteral("/pontabo"));
    const QString marker = scratch.filePath(QStringLiteral("marker"));
    QVERIFY(writeProbe(program, marker));
    const LoginItem item(program, scratch.filePath(QStringLiteral("autostart")));
    QVERIFY(!item.isRegistered());

    QCOMPARE(item.registerItem(), std::nullopt);
    QVERIFY(item.isRegistered());
    const QStringList lines = entryText(item).split(u'\n');
    QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
    QVERIFY(lines.contains(QStringLiteral("Type=Application")));
    QVERIFY(lines.contains(QStringLiteral("Name=Pontabo")));

    // The desktop's launcher starts exactly this program.
    QProcess launcher;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), scratch.path());
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      environment.insert(QString::fromLatin1(name), scratch.path());
    }
    launcher.setProcessEnvironment(environment);
    launcher.start(QStringLiteral("gio"), {QStringLiteral("launch"), item.entryPath()});
    QVERIFY(launcher.waitForFinished(10000));
    QCOMPARE(launcher.exitCode(), 0);
    auto startedAs = [&marker] {
      QFile ran(marker);
      return ran.open(QIODevice::ReadOnly) ? QString::fromUtf8(ran.readAll()) : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(startedAs(), program, 10000);

    QCOMPARE(item.unregisterItem(), std::nullopt);
    QVERIFY(!item.isRegistered());
    QVERIFY(!QFile::exists(item.entryPath()));
    QCOMPARE(item.unregisterItem(), std::nullopt);  // nothing there: nothing to do
  }

  void execLineEscapes() {
    QCOMPARE(LoginItem::execLineFor(QStringLiteral("/usr/bin/pontabo")),
             QStringLiteral("/usr/bin/pontabo"));
    QCOMPARE(LoginItem::execLineFor(QStringLiteral("/opt/my app/pontabo")),
             QStringLiteral("\"/opt/my app/pontabo\""));
    // "%" starts a field code and is doubled; backslashes are escaped twice.
    QCOMPARE(LoginItem::execLineFor(QStringLiteral("/opt/100%/pontabo")),
             QStringLiteral("/opt/100%%/pontabo"));
    QCOMPARE(LoginItem::execLineFor(QStringLiteral("/opt/a\\b/pontabo")),
             QStringLiteral("\"/opt/a\\\\\\\\b/pontabo\""));
    QCOMPARE(LoginItem::execLineFor(QStringLiteral("/opt/a\nb/pontabo")), std::nullopt);
  }

  void autostartDirectoryFollowsTheEnvironment() {
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", "/somewhere/config");
    QCOMPARE(LoginItem::autostartDirectory(), QStringLiteral("/somewhere/config/autostart"));
    QCOMPARE(LoginItem::mainAppService().entryPath(),
             QStringLiteral("/somewhere/config/autostart/pontabo.desktop"));
    for (const char* unusable : {"", "relative/config"}) {
      qputenv("XDG_CONFIG_HOME", unusable);
      QCOMPARE(LoginItem::autostartDirectory(), home.path() + QStringLiteral("/.config/autostart"));
    }
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(LoginItem::autostartDirectory(), home.path() + QStringLiteral("/.config/autostart"));
    // The running program by default.
    QVERIFY(LoginItem::mainAppService().registerItem() == std::nullopt);
    QVERIFY(entryText(LoginItem::mainAppService())
                .contains(QStringLiteral("\nExec=") +
                          *LoginItem::execLineFor(QCoreApplication::applicationFilePath()) +
                          QStringLiteral("\n")));
    QCOMPARE(LoginItem::mainAppService().unregisterItem(), std::nullopt);
    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);
  }

  void failuresAreOneLineDescriptions() {
    QTemporaryDir scratch;
    // A file where the directory should be: it cannot be made.
    const QString blocked = scratch.filePath(QStringLiteral("autostart"));
    QFile blocker(blocked);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const LoginItem item(QStringLiteral("/usr/bin/pontabo"), blocked);
    const auto error = item.registerItem();
    QVERIFY(error.has_value());
    QVERIFY2(error->startsWith(QStringLiteral("Could not create the autostart directory ") +
                               blocked + QStringLiteral(": ")),
             qPrintable(*error));
    QVERIFY(!error->contains(u'\n'));
    QVERIFY(!item.isRegistered());

    // A directory where the entry should be: it cannot be written, and it is not our entry.
    const QString directory = scratch.filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(directory + QStringLiteral("/pontabo.desktop")));
    const LoginItem occupied(QStringLiteral("/usr/bin/pontabo"), directory);
    QVERIFY(!occupied.isRegistered());
    const auto written = occupied.registerItem();
    QVERIFY(written.has_value());
    QVERIFY2(written->startsWith(QStringLiteral("Could not write the login item ")),
             qPrintable(*written));
    QVERIFY(!written->contains(u'\n'));

    const LoginItem unwritable(QStringLiteral("/usr/bin/new\nline"), directory);
    const auto refused = unwritable.registerItem();
    QVERIFY(refused.has_value());
    QVERIFY(!refused->contains(u'\n'));
  }
};

PONTABO_QT_TEST_MAIN(LoginItemTest)
#include "login_item_test.moc"
