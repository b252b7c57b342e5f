// The strict check against Qt's decoder: a text that findJsonSyntaxError accepts must decode
// without error, since the check only ever refuses more than the decoder. Two limits of the
// decoder are not the check's business and are allowed for: a document is an array or an
// object (a lone value is decoded wrapped in an array), and a number that overflows a double,
// or underflows it to zero, is an "illegal number".

#include <QJsonDocument>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "strict_json.h"

namespace {

[[noreturn]] void fail(const char* what, const QByteArray& text) {
  std::fprintf(stderr, "%s: %s\n", what, text.constData());
  std::abort();
}

bool isNumberByte(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Whether the number that ends at `end` is out of a double's range: infinite, or zero although
// its digits before the exponent are not all zeros.
bool numberOutOfRange(const QByteArray& text, qsizetype end) {
  qsizetype begin = end;
  while (begin > 0 && isNumberByte(text[begin - 1])) --begin;
  const std::string number(text.constData() + begin, static_cast<size_t>(end - begin));
  const double value = std::strtod(number.c_str(), nullptr);
  if (std::isinf(value)) return true;
  if (value != 0) return false;
  for (const char c : number) {
    if (c == 'e' || c == 'E') break;
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

bool isContainer(const QByteArray& text) {
  const QByteArray trimmed = text.trimmed();
  return trimmed.startsWith('[') || trimmed.startsWith('{');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto syntax = findJsonSyntaxError(text);
  if (syntax) {
    if (syntax->offset < 0 || syntax->offset > text.size()) fail("error offset outside", text);
    if (syntax->reason.isEmpty()) fail("error without a reason", text);
    return 0;
  }
  const QByteArray document = isContainer(text) ? text : '[' + text + ']';
  QJsonParseError error{};
  QJsonDocument::fromJson(document, &error);
  if (error.error == QJsonParseError::NoError) return 0;
  if (error.error == QJsonParseError::IllegalNumber && error.offset > 0 &&
      error.offset <= document.size() && numberOutOfRange(document, error.offset)) {
    return 0;
  }
  fail(qPrintable(QStringLiteral("accepted, but Qt says \"%1\" at offset %2")
                      .arg(error.errorString())
                      .arg(error.offset)),
       text);
}
