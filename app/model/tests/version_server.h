#pragma once

// A local HTTPS server for the update check's tests, with a certificate made by openssl for
// the test. Only the test process trusts it (see trustOnlyInThisProcess).

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStringList>
#include <cstdlib>
#include <memory>

namespace pontabo::test {

// A one-document HTTPS server on 127.0.0.1. Each connection gets `status` and `body`; with
// `missingBytes` the Content-Length promises that many bytes more than are sent before the
// server closes the connection.
class VersionServer : public QObject {
 public:
  bool start(const QString& certFile, const QString& keyFile) {
    QFile cert(certFile);
    QFile key(keyFile);
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) return false;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(&cert, QSsl::Pem));
    config.setPrivateKey(QSslKey(&key, QSsl::Rsa, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(config);
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] { serve(); });
    return server_.listen(QHostAddress::LocalHost, 0);
  }
  QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }

  QByteArray status = "200 OK";
  QByteArray body;
  qsizetype missingBytes = 0;
  QList<QByteArray> requests;

 private:
  void serve() {
    while (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection())) {
      auto buffer = std::make_shared<QByteArray>();
      connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        if (!buffer->contains("\r\n\r\n")) return;
        requests.append(*buffer);
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\n" +
                      "Content-Length: " + QByteArray::number(body.size() + missingBytes) +
                      "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
      });
      connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    }
  }

  QSslServer server_;
};

// A self-signed certificate and its key, made by openssl with the given subject options
// (texts of our own, without quotes).
inline bool makeCertificate(const QString& certFile, const QString& keyFile,
                            const QStringList& subject) {
  QStringList words{QStringLiteral("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout"),
                    keyFile, QStringLiteral("-out"), certFile};
  for (const QString& option : subject) words << QStringLiteral("'") + option + QStringLiteral("'");
  const QByteArray command = (words.join(u' ') + QStringLiteral(" 2>/dev/null")).toLocal8Bit();
  return std::system(command.constData()) == 0;
}

// Adds the certificate to this process's default trust, and nowhere else.
inline void trustOnlyInThisProcess(const QString& certFile) {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.addCaCertificates(certFile, QSsl::Pem);
  QSslConfiguration::setDefaultConfiguration(config);
}

}  // namespace pontabo::test
