/*
 * Fetches the version document, decodes it strictly and reports whether it names a newer version
 * than the local one. The handler set up by checkForUpdate sorts a finished reply into failed
 * transfer, wrong status, undecodable body or usable version, and prints one line for each kind of
 * failure. A usable version passes through a queued call that stores it before the completion
 * runs. The shared instance copies its host once under a mutex, so useWebHostForTests has to come
 * before the first call of shared().
 */
#include "version_compare.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "console_output.h"
#include "decimal_text.h"
#include "maker_web_pages.h"
#include "strict_json.h"

namespace {

// The limit applies to a stretch without any bytes moving, not to the whole transfer.
constexpr int kTimeoutMillis = 60 * 1000;

// A part that does not parse is skipped, not counted as 0, so later parts move up: "1.x.3" gives
// 1, 3.
std::vector<qint64> versionComponents(const QString& version) {
  std::vector<qint64> components;
  for (const QString& part : version.split(u'.')) {
    if (const auto value = parseDecimalInteger(part)) components.push_back(*value);
  }
  return components;
}

QString notJson(const QString& reason, qsizetype offset) {
  return QStringLiteral("dataCorrupted: the data is not valid JSON (%1 at offset %2)")
      .arg(reason)
      .arg(offset);
}

// Whether the transfer itself failed (refused, cut off, timed out, TLS, too many redirects...).
// The errors that only restate an HTTP status are not such failures: the status decides.
bool transferFailed(QNetworkReply::NetworkError error) {
  // The proxy error restates status 407 but has a value below the content errors, so the range
  // test at the end would take it for a failed transfer.
  if (error == QNetworkReply::NoError || error == QNetworkReply::ProxyAuthenticationRequiredError) {
    return false;
  }
  // These two lie inside the range of the HTTP status errors although they are failures of the
  // protocol itself.
  if (error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure) {
    return true;
  }
  // Connection, TLS and proxy errors come before this range: a refused connection (1) is a failed
  // transfer, a 404 (203) is not.
  return error < QNetworkReply::ContentAccessDenied ||
         error > QNetworkReply::UnknownServerError;
}

std::mutex webHostMutex;
// Read on first use, not at program start. Callers hold webHostMutex while they use the reference.
QString& sharedWebHost() {
  static QString host = makerWebHost();
  return host;
}

}  // namespace

std::optional<VersionInfo> decodeVersionInfo(const QByteArray& data, QString& error) {
  // This check comes first because Qt's decoder can accept text that is not valid JSON.
  if (const auto syntax = findJsonSyntaxError(data)) {
    error = notJson(syntax->reason, syntax->offset);
    return std::nullopt;
  }
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
  // Qt's parser has limits of its own, such as nesting depth, so its result is checked too.
  if (parseError.error != QJsonParseError::NoError) {
    error = notJson(parseError.errorString(), parseError.offset);
    return std::nullopt;
  }
  if (!document.isObject()) {
    error = QStringLiteral("typeMismatch: expected a JSON object for VersionInfo");
    return std::nullopt;
  }
  const QJsonValue version = document.object().value(QStringLiteral("version"));
  // Undefined means that the member is absent; a JSON null is a value and ends in the type
  // mismatch below.
  if (version.isUndefined()) {
    error = QStringLiteral("keyNotFound: no value for the key \"version\"");
    return std::nullopt;
  }
  if (!version.isString()) {
    error = QStringLiteral("typeMismatch: expected a string for the key \"version\"");
    return std::nullopt;
  }
  return VersionInfo{version.toString()};
}

void VersionCompare::useWebHostForTests(const QString& webHost) {
  std::lock_guard lock(webHostMutex);
  sharedWebHost() = webHost;
}

VersionCompare& VersionCompare::shared() {
  // Made on first use, once even when threads race; it belongs to the main thread.
  static VersionCompare* const instance = [] {
    QString host;
    {
      std::lock_guard lock(webHostMutex);
      host = sharedWebHost();
    }
    auto* made = new VersionCompare(host);
    // The thread that first calls shared() may not be the main one. The move takes network_ along,
    // since it is a child of this object.
    if (auto* app = QCoreApplication::instance()) made->moveToThread(app->thread());
    return made;
  }();
  return *instance;
}

VersionCompare::VersionCompare(QString webHost, QObject* parent)
    : QObject(parent), webHost_(std::move(webHost)), network_(this) {}

// Call this on the object's own thread, because network_ may only be used there.
void VersionCompare::checkForUpdate(std::function<void(bool)> completion) {
  const QUrl url = webPageOn(webHost_, QStringLiteral("/dalumo_version_mac.json"));
  if (url.isEmpty()) return;  // nothing to ask

  QNetworkRequest request(url);
  request.setTransferTimeout(kTimeoutMillis);
  // Neither reading from a cache nor saving to one: an old document would hide a new version.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

  QNetworkReply* reply = network_.get(request);
  QPointer<VersionCompare> self(this);
  connect(
      reply, &QNetworkReply::finished, reply,
      [self, reply, completion = std::move(completion)]() mutable {
        // Deletion is deferred because the reply is still emitting its signal and is read below.
        reply->deleteLater();
        if (!self) return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int code = status.toInt();
        // A redirect without a target is the server's final answer, not a failed transfer
        // (the network layer reports it as an unknown protocol of the missing target).
        const bool redirectWithoutTarget =
            code >= 300 && code <= 399 && !reply->hasRawHeader("Location");
        // A reply without an HTTP status never reached the server's answer; one with a status
        // can still have failed on the way (a body cut off, a time-out after the headers).
        if (!status.isValid() || (transferFailed(reply->error()) && !redirectWithoutTarget)) {
          printLine(QStringLiteral("Error fetching update information: ") + reply->errorString());
          return;
        }
        // A 302 without Location and a 500 with a valid body both end here, with the body unread.
        if (code < 200 || code > 299) {
          printLine(QStringLiteral("Invalid server response."));
          return;
        }
        QString error;
        const auto info = decodeVersionInfo(reply->readAll(), error);
        if (!info) {
          printLine(QStringLiteral("Error decoding JSON: ") + error);
          return;
        }
        // Queued, so the completion runs after this handler has returned, on the thread of the
        // object. The object may be gone by then, hence the second test of self.
        QMetaObject::invokeMethod(
            self.data(),
            [self, version = info->version, completion = std::move(completion)] {
              if (!self) return;
              self->latestVersion = version;
              // An empty completion is allowed; the version is stored all the same.
              if (completion) {
                completion(compareVersions(self->localVersion, self->latestVersion) == -1);
              }
            },
            Qt::QueuedConnection);
      });
}

int VersionCompare::compareVersions(const QString& a, const QString& b) {
  const auto left = versionComponents(a);
  const auto right = versionComponents(b);
  // A version without any number is older than one with a number, and two such versions are equal.
  if (left.empty()) return right.empty() ? 0 : -1;
  if (right.empty()) return 1;
  for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
    if (left[i] != right[i]) return left[i] > right[i] ? 1 : -1;
  }
  if (left.size() == right.size()) return 0;
  return left.size() < right.size() ? -1 : 1;
}
