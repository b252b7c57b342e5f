/*
 * Manages one autostart file whose presence alone is the registered state; nothing is cached, so
 * each query looks at the disk. mainAppService() picks the program and directory, execLineFor()
 * turns the program path into an Exec value, and registerItem() puts that into the entry text and
 * writes it. Failures come back as text, success as an empty optional.
 */
#include "login_item.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <filesystem>
#include <system_error>

namespace pontabo {

namespace {

QString& programForTests() {
  static QString program;
  return program;
}

// Characters that must be quoted in an Exec argument.
bool needsQuoting(const QString& argument) {
  // Holds the space too, so a path such as "/opt/My App/x" is quoted and stays one argument.
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  for (const QChar c : argument) {
    if (reserved.contains(c)) return true;
  }
  // An empty argument must be written as a pair of quotes, or it would vanish from the command
  // line.
  return argument.isEmpty();
}

// The entry's text, one key per line.
QByteArray entryText(const QString& exec) {
  QString text = QStringLiteral(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Pontabo\n"
      "Exec=%1\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n");
  return text.arg(exec).toUtf8();
}

}  // namespace

LoginItem LoginItem::mainAppService() {
  const QString program = programForTests().isEmpty() ? QCoreApplication::applicationFilePath()
                                                      : programForTests();
  return LoginItem(program, autostartDirectory());
}

void LoginItem::useProgramForTests(const QString& program) { programForTests() = program; }

QString LoginItem::autostartDirectory() {
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  const QString base = !config.isEmpty() && QDir::isAbsolutePath(config)
                           ? config
                           : QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/autostart");
}

LoginItem::LoginItem(QString program, QString autostartDirectory)
    : program_(std::move(program)), directory_(std::move(autostartDirectory)) {}

QString LoginItem::entryPath() const { return directory_ + QStringLiteral("/pontabo.desktop"); }

// Only existence counts: an entry that names another program path is also reported as registered.
bool LoginItem::isRegistered() const { return QFileInfo(entryPath()).isFile(); }

// Escapes in two layers, quoting first. For /opt/a$b the quoting step gives "/opt/a\$b" and the
// string step then doubles the backslash: "/opt/a\\$b". A path with "50%" needs no quotes and ends
// up with "50%%".
std::optional<QString> LoginItem::execLineFor(const QString& program) {
  for (const QChar c : program) {
    // A line break would end the Exec line and let the rest of the path be read as further keys.
    if (c.category() == QChar::Other_Control) return std::nullopt;
  }
  QString argument;
  if (needsQuoting(program)) {
    argument += u'"';
    for (const QChar c : program) {
      if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') argument += u'\\';
      argument += c;
    }
    argument += u'"';
  } else {
    argument = program;
  }
  // The value is also a desktop-entry string (backslashes escaped again) and "%" starts a
  // field code.
  argument.replace(u'\\', QStringLiteral("\\\\"));
  argument.replace(u'%', QStringLiteral("%%"));
  return argument;
}

std::optional<QString> LoginItem::registerItem() const {
  const auto exec = execLineFor(program_);
  if (!exec) {
    // simplified() turns line breaks and tabs in the rejected path into spaces, which keeps the
    // message on one line.
    return QStringLiteral("The program path %1 cannot be written in a login item.")
        .arg(program_.simplified());
  }
  std::error_code error;
  // Creates missing parents as well; a directory that already exists is not an error.
  std::filesystem::create_directories(QFile::encodeName(directory_).toStdString(), error);
  if (error) {
    return QStringLiteral("Could not create the autostart directory %1: %2")
        .arg(directory_, QString::fromStdString(error.message()));
  }
  // QSaveFile writes to a temporary file and replaces the entry only in commit(), so a failed
  // write leaves an earlier entry as it was.
  QSaveFile file(entryPath());
  if (!file.open(QIODevice::WriteOnly) || file.write(entryText(*exec)) < 0 || !file.commit()) {
    return QStringLiteral("Could not write the login item %1: %2")
        .arg(entryPath(), file.errorString());
  }
  return std::nullopt;
}

std::optional<QString> LoginItem::unregisterItem() const {
  QFile file(entryPath());
  // Checked first because remove() fails on a missing file, which counts as success here.
  if (!QFileInfo(entryPath()).isFile()) return std::nullopt;
  if (!file.remove()) {
    return QStringLiteral("Could not remove the login item %1: %2")
        .arg(entryPath(), file.errorString());
  }
  return std::nullopt;
}

}  // namespace pontabo
