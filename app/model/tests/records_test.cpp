// Resource records, kind tags and the JSON form of a record list.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <limits>

#include "add_type.h"
#include "app_test_main.h"
#include "record_json.h"

namespace {

// Makes a new folder record on each call, so two calls give equal contents held in two objects;
// recordsAreComparedByIdentity depends on that. Domain, port and coding stay empty, and the image
// is empty unless a caller passes one.
VideoListModelPtr sample(QByteArray image = {}, qint64 lID = 7) {
  return makeVideoListModel(QStringLiteral("My Films"), std::move(image),
                            QStringLiteral("defaultFolder"), QStringLiteral("/srv/My Films/"),
                            AddType::kFolder, QString(), QString(), QString(), lID);
}

// One valid record object as JSON text, with `replace` spliced in for the member `member`
// (or the member dropped when `replace` is empty).
QByteArray recordText(const QString& member = {}, const QByteArray& replace = {}) {
  QJsonObject object = recordToJson(*sample());
  QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
  if (member.isEmpty()) return text;
  // Removing the member first keeps the spliced text as the sole member of that name. With a
  // duplicate, the outcome would depend on which of the two the JSON reader keeps.
  object.remove(member);
  text = QJsonDocument(object).toJson(QJsonDocument::Compact);
  if (replace.isEmpty()) return text;
  // Cuts the closing brace and appends the member as raw text, so the value may be something
  // QJsonObject would not write itself: recordText("lID", "5.0") ends in ,"lID":5.0}. The leading
  // comma needs a member before it, which holds because eight of the nine remain.
  text.chop(1);
  return text + ",\"" + member.toUtf8() + "\":" + replace + "}";
}

}  // namespace

// Checks the JSON form from both sides: records are encoded, inspected with Qt's own JSON reader
// and decoded again, and hand-made texts then show what the decoder takes and refuses. Qt Test
// runs a slot once per row of its _data function, and QFETCH finds a column by its name, so the
// names in both must agree. Identity of records and the exact tag texts are covered here too.
class RecordsTest : public QObject {
  Q_OBJECT

 private slots:
  void recordRoundTripsThroughJson_data() {
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<qint64>("lID");
    QTest::newRow("empty image") << QByteArray() << qint64{3};
    // The explicit length of 10 keeps the zero byte inside the array instead of ending it there.
    // Together with 0xff, which no UTF-8 text contains, it shows that the image travels as bytes
    // and not as text.
    QTest::newRow("thumbnail bytes") << QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10) << qint64{0};
    QTest::newRow("one byte (two padding signs)") << QByteArray("x") << qint64{12};
    QTest::newRow("not registered") << QByteArray() << qint64{-1};
    QTest::newRow("largest id") << QByteArray() << qint64{2147483647};
    // A double is exact only up to 2^53, so this id would come back as 9223372036854775808 if it
    // passed through one. The row fails if either direction loses the integer form.
    QTest::newRow("largest 64-bit value") << QByteArray() << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest 64-bit value") << QByteArray() << std::numeric_limits<qint64>::min();
  }
  void recordRoundTripsThroughJson() {
    QFETCH(QByteArray, image);
    QFETCH(qint64, lID);
    const auto record =
        makeVideoListModel(QStringLiteral("srv"), image, QStringLiteral("defaultFTP"),
                           QStringLiteral("10.0.0.5"), AddType::kServerFTP, QStringLiteral("GBK"),
                           QStringLiteral("21"), QStringLiteral("UTF-8"), lID);
    const QByteArray json = encodeRecordList({record});
    // None of the field values above contains a blank, and Base64 has none, so a blank could only
    // come from formatting.
    QVERIFY(!json.contains(' '));  // compact
    // Reads the text without decodeRecordList, so a mistake made alike by encoder and decoder
    // would still show.
    const QJsonObject object = QJsonDocument::fromJson(json).array().at(0).toObject();
    QCOMPARE(object.size(), 9);
    QCOMPARE(object.value(QStringLiteral("image")).toString(),
             QString::fromLatin1(image.toBase64()));
    QCOMPARE(object.value(QStringLiteral("lID")).toInteger(), lID);

    const auto list = decodeRecordList(json);
    // QVERIFY returns from the slot on failure, which keeps the dereferences below from touching
    // an empty optional.
    QVERIFY(list.has_value());
    QCOMPARE(list->size(), 1);
    const auto& back = list->at(0);
    QVERIFY(back != record);  // a new object
    QCOMPARE(back->name, record->name);
    QCOMPARE(back->image, image);
    QCOMPARE(back->imageName, record->imageName);
    QCOMPARE(back->address, record->address);
    QCOMPARE(back->type, record->type);
    QCOMPARE(back->domain, record->domain);
    QCOMPARE(back->port, record->port);
    QCOMPARE(back->coding, record->coding);
    QCOMPARE(back->lID, lID);
  }

  void listReading_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("records");  // -1: the whole list is unreadable
    const QByteArray good = recordText();
    QTest::newRow("empty array") << QByteArray("[]") << 0;
    // Both elements are the same text, id included: equal records are kept and not merged.
    QTest::newRow("two records") << "[" + good + "," + good + "]" << 2;
    // The record has no member "extra", so nothing is removed and the splice adds a tenth member.
    QTest::newRow("extra members ignored") << "[" + recordText("extra", "[1,2]") + "]" << 1;
    QTest::newRow("members in another order")
        << QByteArray(
               R"([{"lID":1,"coding":"","port":"","domain":"","type":"addTypeFile",)"
               R"("address":"/a.mp4","imageName":"defaultVideo","image":"","name":"a.mp4"}])")
        << 1;
    // A whole number with a decimal point still counts as an integer; the 1.5 row below is
    // refused.
    QTest::newRow("lID written as 5.0") << "[" + recordText("lID", "5.0") + "]" << 1;
    // A good record stands before the bad one, so this shows that one bad element voids the whole
    // list and is not just skipped.
    QTest::newRow("missing coding") << "[" + good + "," + recordText("coding") + "]" << -1;
    QTest::newRow("missing lID") << "[" + recordText("lID") + "]" << -1;
    QTest::newRow("lID as string") << "[" + recordText("lID", "\"7\"") + "]" << -1;
    QTest::newRow("lID fractional") << "[" + recordText("lID", "1.5") + "]" << -1;
    // One more than the largest qint64, so it must be refused and not rounded or wrapped.
    QTest::newRow("lID beyond 64 bits") << "[" + recordText("lID", "9223372036854775808") + "]"
                                        << -1;
    QTest::newRow("lID null") << "[" + recordText("lID", "null") + "]" << -1;
    QTest::newRow("name a number") << "[" + recordText("name", "5") + "]" << -1;
    QTest::newRow("port a number") << "[" + recordText("port", "21") + "]" << -1;
    QTest::newRow("image not Base64") << "[" + recordText("image", "\"@@@@\"") + "]" << -1;
    // "eA==" is the Base64 form of the single byte "x". Leaving off the padding makes the list
    // unreadable, while the padded row further down is accepted.
    QTest::newRow("image without padding") << "[" + recordText("image", "\"eA\"") + "]" << -1;
    // The doubled backslash puts the JSON escape \n into the text, so the decoder sees a real line
    // break after valid Base64. It must not be skipped as white space.
    QTest::newRow("image with line break") << "[" + recordText("image", "\"eA==\\n\"") + "]" << -1;
    QTest::newRow("image URL-safe alphabet") << "[" + recordText("image", "\"-_-_\"") + "]" << -1;
    QTest::newRow("image padded properly") << "[" + recordText("image", "\"eA==\"") + "]" << 1;
    QTest::newRow("element not an object") << "[" + good + ",3]" << -1;
    // The same text is accepted once it is wrapped in brackets; a bare object is not taken as a
    // list of one.
    QTest::newRow("object, not array") << good << -1;
    QTest::newRow("number") << QByteArray("5") << -1;
    QTest::newRow("not JSON") << QByteArray("[{") << -1;
    QTest::newRow("empty text") << QByteArray() << -1;
  }
  void listReading() {
    QFETCH(QByteArray, json);
    QFETCH(int, records);
    const auto list = decodeRecordList(json);
    if (records < 0) {
      // Unreadable is reported as no value, which callers can tell from the empty list that "[]"
      // gives.
      QVERIFY(!list.has_value());
    } else {
      QVERIFY(list.has_value());
      QCOMPARE(list->size(), records);
    }
  }

  void recordsAreComparedByIdentity() {
    const auto a = sample();
    const auto b = sample();
    VideoList list{a, b};
    QVERIFY(a != b);
    // removeOne compares with ==, which for these pointers means the same object. By contents it
    // would have removed a, the first in the list.
    list.removeOne(b);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first(), a);
    // A change through one holder is seen by every holder.
    VideoList other{a};
    a->name = QStringLiteral("renamed");
    QCOMPARE(other.first()->name, QStringLiteral("renamed"));
  }

  // The tags are stored in the settings and read back by other versions: each is pinned to its
  // text, not rebuilt from the other constants.
  void kindTagsArePinnedTexts_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("text");
    QTest::newRow("file") << AddType::kFile << QStringLiteral("addTypeFile");
    QTest::newRow("folder") << AddType::kFolder << QStringLiteral("addTypeFolder");
    QTest::newRow("URL") << AddType::kURL << QStringLiteral("addTypeURL");
    // The tag of a whole list: servers of different protocols are saved together under it, while
    // each record carries one of the protocol tags below.
    QTest::newRow("server list") << AddType::kServer << QStringLiteral("addTypeServer");
    QTest::newRow("SMB") << AddType::kServerSMB << QStringLiteral("addTypeServerSMB");
    QTest::newRow("WebDAV") << AddType::kServerWebDAV << QStringLiteral("addTypeServerWebDAV");
    QTest::newRow("WebDAVS") << AddType::kServerWebDAVS
                             << QStringLiteral("addTypeServerWebDAVS");
    QTest::newRow("FTP") << AddType::kServerFTP << QStringLiteral("addTypeServerFTP");
    QTest::newRow("SFTP") << AddType::kServerSFTP << QStringLiteral("addTypeServerSFTP");
  }
  void kindTagsArePinnedTexts() {
    QFETCH(QString, tag);
    QFETCH(QString, text);
    QCOMPARE(tag, text);
  }
};

// The Q_OBJECT class is defined in this .cpp file, so its moc output is included after it, or the
// meta-object would be undefined at link time.
PONTABO_QT_TEST_MAIN(RecordsTest)
#include "records_test.moc"
