#pragma once

// VersionCompare: the update check. Once at start it asks the maker's web server for the
// version document "/dalumo_version_mac.json" (a JSON object with a text member "version")
// and tells its caller, on the main thread, whether that version is newer than ours.
// Failures print one line to standard output and never call the completion. Without a web
// host (the build's default) nothing is asked and nothing printed.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

struct VersionInfo {
  QString version;
};

// The version document read from the server's bytes; nothing when they are not one, with the
// reason in `error`.
std::optional<VersionInfo> decodeVersionInfo(const QByteArray& data, QString& error);

class VersionCompare : public QObject {
  Q_OBJECT

 public:
  // The one instance of the process (the web server of the build setting), made on first use.
  static VersionCompare& shared();

  // Tests only: the shared instance, when made after this call, asks `webHost` instead of the
  // build setting.
  static void useWebHostForTests(const QString& webHost);

  // `webHost` is a host name with an optional ":port"; the product uses the build setting.
  explicit VersionCompare(QString webHost, QObject* parent = nullptr);

  // Starts the request and returns at once. The completion runs on the main thread, at most
  // once, only after a reply has been decoded: true when the server's version is newer.
  void checkForUpdate(std::function<void(bool)> completion);

  // -1 when a is older than b, 0 when equal, 1 when newer. Components are split at "." and
  // only those that are decimal integers (optional sign, digits) count.
  static int compareVersions(const QString& a, const QString& b);

  QString localVersion = QStringLiteral("1.0.0.2");
  QString latestVersion;  // "" until a reply has been decoded

 private:
  QString webHost_;
  QNetworkAccessManager network_;
};
