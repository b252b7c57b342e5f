#pragma once

// The resource-kind tags. They are a record's `type` and select a stored list; they compare
// as exact, case-sensitive texts. A server record's tag is kServer followed by the server
// type title ("SMB", "WebDAV", "WebDAVS", "FTP", "SFTP").

#include <QString>

namespace AddType {

inline const QString kFile = QStringLiteral("addTypeFile");
inline const QString kFolder = QStringLiteral("addTypeFolder");
inline const QString kURL = QStringLiteral("addTypeURL");
// Never a record's type: selects the one stored list of all media servers.
inline const QString kServer = QStringLiteral("addTypeServer");
inline const QString kServerSMB = QStringLiteral("addTypeServerSMB");
inline const QString kServerWebDAV = QStringLiteral("addTypeServerWebDAV");
inline const QString kServerWebDAVS = QStringLiteral("addTypeServerWebDAVS");
inline const QString kServerFTP = QStringLiteral("addTypeServerFTP");
inline const QString kServerSFTP = QStringLiteral("addTypeServerSFTP");

}  // namespace AddType
