#pragma once

// The JSON form of resource records and of a stored record list.
//
// A record is an object with the nine members "name", "image", "imageName", "address",
// "type", "domain", "port", "coding", "lID": texts as strings, "image" as standard Base64
// (with "=" padding, no line breaks; "" for no bytes), "lID" as an integer. Reading is
// strict: every member must be present with its type; members with other names are ignored.
// A list is a JSON array of such objects; one bad element makes the whole list unreadable.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

#include "video_list_model.h"

QJsonObject recordToJson(const VideoListModel& record);
// A new record, or null when the value is not a valid record object.
VideoListModelPtr recordFromJson(const QJsonValue& value);

// Compact JSON text (UTF-8) of the whole list.
QByteArray encodeRecordList(const VideoList& list);
// The records in order, each a new object; nothing when the text is not a valid list (also
// when it is not JSON by RFC 8259, which the decoder alone would let through).
std::optional<VideoList> decodeRecordList(const QByteArray& json);

// Standard Base64 with padding and nothing else; nothing when the text is not of that form.
std::optional<QByteArray> decodeStrictBase64(const QString& text);
