/*
 * Holds one table of server types and three lookups that work from a title or a record's type. The
 * sheet size and default port are chosen by comparing titles, not read from the table, so a title
 * changed in the table has to be changed in those comparisons too.
 */
#include "dialogs/server_types.h"

#include "decimal_text.h"

namespace pontabo::ui {

const QList<ServerType>& serverTypes() {
  // Built on the first call and kept for the run, so the references serverTypeOfRecord hands out
  // stay valid.
  static const QList<ServerType> types{
      {QStringLiteral("SMB"), QStringLiteral("smb://"), 1, {360, 370}, {360, 360}},
      {QStringLiteral("FTP"), QStringLiteral("ftp://"), 2, {360, 370}, {360, 360}},
      {QStringLiteral("SFTP"), QStringLiteral("sftp://"), 3, {360, 330}, {360, 320}},
      {QStringLiteral("WebDAV"), QStringLiteral("http://"), 4, {360, 330}, {360, 320}},
      {QStringLiteral("WebDAVS"), QStringLiteral("https://"), 5, {360, 330}, {360, 320}},
  };
  return types;
}

const ServerType& serverTypeOfRecord(const QString& recordType) {
  for (const ServerType& type : serverTypes()) {
    // The whole string must match, so "addTypeServerWebDAVS" does not stop at WebDAV.
    if (recordType == QStringLiteral("addTypeServer") + type.title) return type;
  }
  // Taken by position: WebDAVS has to stay the last entry.
  return serverTypes().last();
}

QSize addServerSheetSize(const QString& title) {
  const bool extraRow = title == QStringLiteral("SMB") || title == QStringLiteral("FTP");
  return {360, extraRow ? 370 : 330};
}

QString defaultPort(const QString& title) {
  if (title == QStringLiteral("WebDAV")) return QStringLiteral("80");
  if (title == QStringLiteral("WebDAVS")) return QStringLiteral("443");
  if (title == QStringLiteral("FTP")) return QStringLiteral("21");
  if (title == QStringLiteral("SFTP")) return QStringLiteral("22");
  return QStringLiteral("445");
}

std::optional<qint64> parsePortNumber(const QString& port) { return parseDecimalInteger(port); }

}  // namespace pontabo::ui
