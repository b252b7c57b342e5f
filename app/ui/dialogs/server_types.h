#pragma once

// The five media-server types of the server dialogs: title, URL prefix, the engine's
// protocol code, default port and the sizes of the two sheets; the port check.

#include <QList>
#include <QSize>
#include <QString>
#include <optional>

namespace pontabo::ui {

struct ServerType {
  QString title;        // "SMB", shown unchanged; the record's type is "addTypeServer" + title
  QString prefix;       // "smb://", shown before the address
  int protocolCode;     // 1 to 5, what Modify Server hands the engine
  QSize addSheetSize;   // Add Server's sheet
  QSize modifySheetSize;  // Modify Server's sheet
};

// SMB, FTP, SFTP, WebDAV, WebDAVS, in that order.
const QList<ServerType>& serverTypes();

// The type a Modify Server opener uses for a record's `type`: SMB, FTP, SFTP and WebDAV by
// their exact tags, WebDAVS for any other type.
const ServerType& serverTypeOfRecord(const QString& recordType);

// The size of the Add Server sheet for a stored title: 360 by 370 for exactly "SMB" or "FTP"
// (the forms with an extra row), 360 by 330 for any other title.
QSize addServerSheetSize(const QString& title);

// The default port of a type title, compared exactly: "445" for "SMB" and for any unknown
// title.
QString defaultPort(const QString& title);

// The port text as a number: an optional "+" or "-", then one or more ASCII digits and
// nothing else, within the signed 64-bit range; nothing otherwise (also for "" and a lone
// sign). Whether the number is a usable port is isValidPort's question.
std::optional<qint64> parsePortNumber(const QString& port);
inline bool isValidPort(qint64 number) { return number >= 1 && number <= 65535; }

}  // namespace pontabo::ui
