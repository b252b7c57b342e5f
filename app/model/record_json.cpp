/*
 * Turns records into JSON and back. Encoding builds one object per record and writes the array;
 * decoding runs a syntax check, then Qt's parser, then tests each object member by member. Two
 * helpers, one for whole 64-bit numbers and one for Base64, carry the strictness. Failure travels
 * up as an empty optional or a null record, so callers never get a partial list.
 */
#include "record_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLatin1StringView>

#include "strict_json.h"

namespace {

const QString kName = QStringLiteral("name");
const QString kImage = QStringLiteral("image");
const QString kImageName = QStringLiteral("imageName");
const QString kAddress = QStringLiteral("address");
const QString kType = QStringLiteral("type");
const QString kDomain = QStringLiteral("domain");
const QString kPort = QStringLiteral("port");
const QString kCoding = QStringLiteral("coding");
const QString kLID = QStringLiteral("lID");

bool isBase64Letter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
         u == '/';
}

std::optional<qint64> integerOf(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  // A whole number inside the signed 64-bit range, read exactly (not through a double, which
  // would round the largest values up out of the range). Anything else gives the default,
  // so two different defaults tell it apart.
  const qint64 number = value.toInteger(0);
  // For 2.5 the two calls give 0 and 1, so there is no value; for 7 both give 7. A real 0 passes
  // too, since both calls then return 0.
  if (number != value.toInteger(1)) return std::nullopt;
  return number;
}

}  // namespace

std::optional<QByteArray> decodeStrictBase64(const QString& text) {
  // Padded Base64 comes in groups of four letters. Empty text passes this test and decodes to no
  // bytes.
  if (text.size() % 4 != 0) return std::nullopt;
  qsizetype padding = 0;
  if (text.endsWith(QLatin1StringView("=="))) {
    padding = 2;
  } else if (text.endsWith(u'=')) {
    padding = 1;
  }
  // Only the final one or two "=" are exempt from the letter test. "QQ==" has padding 2, so just
  // the two "Q" are tested; "====" fails at its first "=".
  for (qsizetype i = 0; i < text.size() - padding; ++i) {
    if (!isBase64Letter(text[i])) return std::nullopt;
  }
  auto decoded =
      QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return std::move(decoded.decoded);
}

QJsonObject recordToJson(const VideoListModel& record) {
  return QJsonObject{
      {kName, record.name},
      {kImage, QString::fromLatin1(record.image.toBase64())},
      {kImageName, record.imageName},
      {kAddress, record.address},
      {kType, record.type},
      {kDomain, record.domain},
      {kPort, record.port},
      {kCoding, record.coding},
      {kLID, record.lID},
  };
}

VideoListModelPtr recordFromJson(const QJsonValue& value) {
  if (!value.isObject()) return nullptr;
  const QJsonObject object = value.toObject();
  // lID is left out here because it is a number; integerOf rejects it below when it is absent or
  // of another type.
  for (const QString& key : {kName, kImage, kImageName, kAddress, kType, kDomain, kPort, kCoding}) {
    if (!object.value(key).isString()) return nullptr;
  }
  const auto image = decodeStrictBase64(object.value(kImage).toString());
  const auto lID = integerOf(object.value(kLID));
  if (!image || !lID) return nullptr;
  return makeVideoListModel(object.value(kName).toString(), *image,
                            object.value(kImageName).toString(), object.value(kAddress).toString(),
                            object.value(kType).toString(), object.value(kDomain).toString(),
                            object.value(kPort).toString(), object.value(kCoding).toString(), *lID);
}

QByteArray encodeRecordList(const VideoList& list) {
  QJsonArray array;
  // The pointer is dereferenced untested, so the list must hold no null record.
  for (const auto& record : list) array.append(recordToJson(*record));
  return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<VideoList> decodeRecordList(const QByteArray& json) {
  if (findJsonSyntaxError(json)) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
  VideoList list;
  for (const QJsonValue& element : document.array()) {
    auto record = recordFromJson(element);
    if (!record) return std::nullopt;
    list.append(std::move(record));
  }
  return list;
}
