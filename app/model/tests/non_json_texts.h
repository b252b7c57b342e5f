#pragma once

// JSON values (as bytes) that Qt's own parser lets through although they are not JSON, and a
// few hard but valid ones. Each is put as the value of an extra member into an otherwise good
// document, so only the value decides whether the document is read.

#include <QByteArray>
#include <QTest>

namespace pontabo::test {

// Columns "value" (QByteArray) and "isJson" (bool).
inline void addJsonValueRows() {
  QTest::addColumn<QByteArray>("value");
  QTest::addColumn<bool>("isJson");
  const auto row = [](const char* name, QByteArray value, bool isJson) {
    QTest::newRow(name) << value << isJson;
  };
  row("raw control character", QByteArray("\"a\x01" "b\""), false);
  row("raw tab in a string", "\"a\tb\"", false);
  row("raw line break in a string", "\"a\nb\"", false);
  row("lone high surrogate", "\"\\ud800\"", false);
  row("lone low surrogate", "\"x\\udc00\"", false);
  row("high surrogate, then no low one", "\"\\ud83d\\u0041\"", false);
  row("invalid escape \\x41", "\"\\x41\"", false);
  row("invalid escape \\a", "\"\\a\"", false);
  row("number .5e1", ".5e1", false);
  row("number 1.", "1.", false);
  row("number 01", "01", false);
  row("number +1", "+1", false);
  row("number 1e", "1e", false);
  row("form feed as a blank", "\f1", false);
  row("surrogate pair", "\"\\ud83d\\ude00\"", true);
  row("every escape", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0041\\u00e9\"", true);
  row("number forms", "[-0,0.5,1E+2,-1.25e-3,10]", true);
  row("nested", "{\"a\":[{\"b\":null,\"c\":true,\"d\":false}]}", true);
}

}  // namespace pontabo::test
