// The update check against a local HTTPS server with a certificate made for the test and
// trusted only inside this process; the version comparison rules.

#include "version_compare.h"

#include "maker_web_pages.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <optional>

#include "app_test_main.h"
#include "captured_stdout.h"
#include "non_json_texts.h"
#include "version_server.h"

using pontabo::test::makeCertificate;
using pontabo::test::VersionServer;

// Exercises the update check from request to callback, and the ordering of version texts. Each
// server test starts a VersionServer on a free loopback port, points a VersionCompare at it and
// runs the event loop until an answer or a printed line arrives. initTestCase has to run first,
// because it makes the certificate files the server tests load and adds that certificate to the
// trust their clients use. The failure cases share expectOneLineAndNoAnswer, which captures
// standard output and requires that the completion stays silent.
class VersionCompareTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(scratch_.isValid());
    cert_ = scratch_.filePath(QStringLiteral("cert.pem"));
    key_ = scratch_.filePath(QStringLiteral("key.pem"));
    QVERIFY(makeCertificate(
        cert_, key_,
        {QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
         QStringLiteral("subjectAltName=IP:127.0.0.1")}));
    // Requests start from the default TLS configuration, so this has to happen before the first
    // test sends one.
    pontabo::test::trustOnlyInThisProcess(cert_);
  }

  void newerOrNot_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("newer");
    QTest::newRow("1.0.0.3 is newer") << QByteArray(R"({"version":"1.0.0.3"})") << true;
    QTest::newRow("equal") << QByteArray(R"({"version":"1.0.0.2"})") << false;
    // As texts "10" would sort before "2"; as numbers 10 is above 2, so the answer is true.
    QTest::newRow("numbers, not texts") << QByteArray(R"({"version":"1.0.0.10"})") << true;
    QTest::newRow("other members ignored")
        << QByteArray(R"({"notes":[1,2],"version":"1.0","url":"x"})") << false;
  }
  void newerOrNot() {
    QFETCH(QByteArray, body);
    QFETCH(bool, newer);
    VersionServer server;
    QVERIFY(server.start(cert_, key_));
    server.body = body;
    VersionCompare check(server.host());
    // The expected answers of the rows hold only for this local version; raising it means revising
    // them.
    QCOMPARE(check.localVersion, QStringLiteral("1.0.0.2"));
    std::optional<bool> answer;
    bool onMainThread = false;
    int calls = 0;
    check.checkForUpdate([&](bool isNewer) {
      answer = isNewer;
      onMainThread = QThread::currentThread() == qApp->thread();
      ++calls;
    });
    QVERIFY(!answer.has_value());  // returns at once
    // Client and server share this thread, so the exchange moves on only while the event loop runs
    // here.
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 30000);
    QCOMPARE(*answer, newer);
    QVERIFY(onMainThread);
    // The version is kept as the server wrote it, also when it is not newer.
    QCOMPARE(check.latestVersion,
             QJsonDocument::fromJson(body).object().value(QStringLiteral("version")).toString());
    QCOMPARE(server.requests.size(), 1);
    QVERIFY2(server.requests.first().startsWith("GET /dalumo_version_mac.json HTTP/1.1\r\n"),
             server.requests.first().constData());
    // Leaves time for a second callback to show up in the count.
    QTest::qWait(100);
    QCOMPARE(calls, 1);
  }

  void failuresPrintOneLineAndNeverComplete_data() {
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("line");
    // Rows with this message include the line break and so fix the whole line; the decoding rows
    // give only its start, since the reason after it varies.
    QTest::newRow("404") << QByteArray("404 Not Found") << QByteArray("no")
                         << QByteArray("Invalid server response.\n");
    // The network layer reports the missing redirect target as a protocol error, yet the status
    // has to decide the message.
    QTest::newRow("302 without Location")
        << QByteArray("302 Found") << QByteArray() << QByteArray("Invalid server response.\n");
    // The body alone would decode to a newer version, so this row shows that the status is checked
    // first.
    QTest::newRow("500 with a good body")
        << QByteArray("500 Internal Server Error") << QByteArray(R"({"version":"9"})")
        << QByteArray("Invalid server response.\n");
    QTest::newRow("version a number") << QByteArray("200 OK") << QByteArray(R"({"version":1.3})")
                                      << QByteArray("Error decoding JSON: ");
    // Member names are matched with their case, so "Version" does not stand in for "version".
    QTest::newRow("version missing") << QByteArray("200 OK") << QByteArray(R"({"Version":"1.3"})")
                                     << QByteArray("Error decoding JSON: ");
    QTest::newRow("not JSON") << QByteArray("200 OK") << QByteArray("<html></html>")
                              << QByteArray("Error decoding JSON: ");
    QTest::newRow("array") << QByteArray("200 OK") << QByteArray(R"(["1.3"])")
                           << QByteArray("Error decoding JSON: ");
  }
  void failuresPrintOneLineAndNeverComplete() {
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, line);
    VersionServer server;
    QVERIFY(server.start(cert_, key_));
    server.status = status;
    server.body = body;
    expectOneLineAndNoAnswer(server.host(), line);
    // One request means that a failure is not retried.
    QCOMPARE(server.requests.size(), 1);
  }

  // A document that is not JSON is not decoded, even where the decoder alone would read it.
  void nonJsonDocumentsAreNotDecoded_data() {
    pontabo::test::addJsonValueRows();
    // The byte 0xff cannot occur in UTF-8.
    QTest::newRow("not UTF-8") << QByteArray("\"\xff\"") << false;
    // These three bytes would encode U+D800, a surrogate, which UTF-8 does not allow.
    QTest::newRow("UTF-8 of a surrogate") << QByteArray("\"\xed\xa0\x80\"") << false;
    QTest::newRow("UTF-8 of U+1F600") << QByteArray("\"\xf0\x9f\x98\x80\"") << true;
  }
  void nonJsonDocumentsAreNotDecoded() {
    QFETCH(QByteArray, value);
    QFETCH(bool, isJson);
    VersionServer server;
    QVERIFY(server.start(cert_, key_));
    // The value goes in as raw bytes beside a valid, newer version. A decoder that let a bad value
    // pass would therefore answer true instead of printing an error.
    server.body = R"({"version":"1.0.0.3","note":)" + value + "}";
    if (!isJson) {
      expectOneLineAndNoAnswer(server.host(), "Error decoding JSON: ");
      return;
    }
    VersionCompare check(server.host());
    std::optional<bool> answer;
    check.checkForUpdate([&](bool newer) { answer = newer; });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 30000);
    QVERIFY(*answer);
  }

  // The connection ends before the promised body has come: a failed transfer, even when the
  // bytes that did come are a valid document.
  void cutOffReplyIsAnError() {
    VersionServer server;
    QVERIFY(server.start(cert_, key_));
    server.body = R"({"version":"9"})";
    // The body is 15 bytes long, so Content-Length says 115 and the connection closes 100 bytes
    // short.
    server.missingBytes = 100;
    expectOneLineAndNoAnswer(server.host(), "Error fetching update information: ");
    QCOMPARE(server.requests.size(), 1);
  }

  void unreachableServerPrintsTheError() {
    // Listening on port 0 gets a free port from the system; once closed, that port has no listener
    // and the connection is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    expectOneLineAndNoAnswer(host, "Error fetching update information: ");
  }

  void untrustedCertificateIsAnError() {
    // A server whose certificate names another host.
    QTemporaryDir other;
    const QString cert = other.filePath(QStringLiteral("c.pem"));
    const QString key = other.filePath(QStringLiteral("k.pem"));
    QVERIFY(
        makeCertificate(cert, key, {QStringLiteral("-subj"), QStringLiteral("/CN=other.test")}));
    VersionServer server;
    // This certificate was not added to the trust either. The handshake fails, so there is no HTTP
    // status and the valid body is never read.
    QVERIFY(server.start(cert, key));
    server.body = R"({"version":"9"})";
    expectOneLineAndNoAnswer(server.host(), "Error fetching update information: ");
  }

  // The default build names no host: nothing is asked and nothing printed.
  void hostThatFormsNoURLAsksNothing_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("no host") << QString();
    QTest::newRow("blank and slash") << QStringLiteral("bad host/with space");
  }
  void hostThatFormsNoURLAsksNothing() {
    QFETCH(QString, host);
    pontabo::test::CapturedStdout out;
    VersionCompare check(host);
    bool called = false;
    check.checkForUpdate([&](bool) { called = true; });
    // Silence gives no event to wait for, so the test waits a fixed time.
    QTest::qWait(200);
    // Output is restored before the checks so that their own reports are not captured.
    out.restore();
    QCOMPARE(out.text(), QByteArray());
    QVERIFY(!called);
  }

  // A build without a web host (the default) asks nothing and has no pages to open.
  void buildWithoutWebHostAsksNothing() {
    if (!makerWebHost().isEmpty()) QSKIP("this build names a web host");
    QVERIFY(makerWebPage(QStringLiteral("/en/faq/")).isEmpty());
    pontabo::test::CapturedStdout out;
    bool called = false;
    VersionCompare::shared().checkForUpdate([&](bool) { called = true; });
    QTest::qWait(300);
    out.restore();
    QCOMPARE(out.text(), QByteArray());
    QVERIFY(!called);
  }

  void compareVersions_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    const QString local = QStringLiteral("1.0.0.2");
    QTest::newRow("1.0.0.3") << local << QStringLiteral("1.0.0.3") << -1;
    QTest::newRow("1.0.0.2") << local << QStringLiteral("1.0.0.2") << 0;
    QTest::newRow("1.0.0.10") << local << QStringLiteral("1.0.0.10") << -1;
    // With an equal start the longer version is newer, even when the extra component is 0.
    QTest::newRow("1.0.0.2.0") << local << QStringLiteral("1.0.0.2.0") << -1;
    QTest::newRow("1.0") << local << QStringLiteral("1.0") << 1;
    QTest::newRow("2") << local << QStringLiteral("2") << -1;
    QTest::newRow("empty") << local << QString() << 1;
    // "rc2" is dropped and leaves 0 alone, which is below the leading 1.
    QTest::newRow("rc2.0") << local << QStringLiteral("rc2.0") << 1;
    // "2-beta" is dropped as a whole, leaving 1.0.0, which is shorter and so older.
    QTest::newRow("1.0.0.2-beta") << local << QStringLiteral("1.0.0.2-beta") << 1;
    QTest::newRow("+1.0.0.3") << local << QStringLiteral("+1.0.0.3") << -1;
    QTest::newRow("-1 is smaller") << QStringLiteral("0") << QStringLiteral("-1") << 1;
    // ".." splits into three empty parts, none of them a number, so both sides have no components.
    QTest::newRow("both empty") << QString() << QStringLiteral("..") << 0;
    QTest::newRow("a empty") << QStringLiteral("x") << QStringLiteral("0") << -1;
    // " 2" with its blank is no number; dropping it leaves 1 and 3 on both sides.
    QTest::newRow("blank inside dropped") << QStringLiteral("1. 2.3") << QStringLiteral("1.3") << 0;
    // The second component does not fit in 64 bits and is dropped, not clamped.
    QTest::newRow("overflow dropped")
        << QStringLiteral("1.99999999999999999999") << QStringLiteral("1") << 0;
    // The two values differ by one at the top of the signed 64-bit range; a comparison through
    // double would call them equal.
    QTest::newRow("largest component")
        << QStringLiteral("9223372036854775807") << QStringLiteral("9223372036854775806") << 1;
    QTest::newRow("lone sign dropped") << QStringLiteral("1.+") << QStringLiteral("1") << 0;
    QTest::newRow("leading zeros") << QStringLiteral("1.02") << QStringLiteral("1.2") << 0;
    QTest::newRow("non-ASCII digits dropped")
        << QStringLiteral("1.\u0662") << QStringLiteral("1") << 0;
  }
  void compareVersions() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(VersionCompare::compareVersions(a, b), expected);
    // Swapping the arguments has to flip the sign, so each row tests both directions.
    QCOMPARE(VersionCompare::compareVersions(b, a), -expected);
  }

 private:
  // Runs one check against the host and passes when exactly one line, beginning with the given
  // text, is printed. A failed check leaves only this helper: the caller's remaining lines still
  // run, though the test counts as failed.
  void expectOneLineAndNoAnswer(const QString& host, const QByteArray& line) {
    pontabo::test::CapturedStdout out;
    VersionCompare check(host);
    bool called = false;
    check.checkForUpdate([&](bool) { called = true; });
    // Waiting for the line break, not just for some text, ensures the line is complete.
    QTRY_VERIFY_WITH_TIMEOUT(out.text().contains('\n'), 30000);
    // A second line or a late completion would appear in this time.
    QTest::qWait(100);
    out.restore();
    const QByteArray text = out.text();
    QVERIFY2(text.startsWith(line), text.constData());
    QCOMPARE(text.count('\n'), 1);
    QVERIFY(!called);
    QCOMPARE(check.latestVersion, QString());
  }

  // The directory is removed with the test object, so the certificate files last for all the
  // tests.
  QTemporaryDir scratch_;
  QString cert_;
  QString key_;
};

PONTABO_QT_TEST_MAIN(VersionCompareTest)
#include "version_compare_test.moc"
