// The stored record list as the settings store hands it back: decoded as the storage decodes
// it, and a list that decodes is written again and must read back field for field.

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "record_json.h"

namespace {

[[noreturn]] void fail(const char* what, const QByteArray& text) {
  std::fprintf(stderr, "%s: %s\n", what, text.constData());
  std::abort();
}

bool sameFields(const VideoListModel& a, const VideoListModel& b) {
  return a.name == b.name && a.image == b.image && a.imageName == b.imageName &&
         a.address == b.address && a.type == b.type && a.domain == b.domain && a.port == b.port &&
         a.coding == b.coding && a.lID == b.lID;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto list = decodeRecordList(text);
  if (!list) return 0;
  const QByteArray written = encodeRecordList(*list);
  const auto again = decodeRecordList(written);
  if (!again) fail("a written list does not read back", written);
  if (again->size() != list->size()) fail("a written list reads back another length", written);
  for (qsizetype i = 0; i < list->size(); ++i) {
    if (list->at(i) == again->at(i)) fail("a record read back is not a new object", written);
    if (!sameFields(*list->at(i), *again->at(i))) fail("a record reads back changed", written);
  }
  return 0;
}
