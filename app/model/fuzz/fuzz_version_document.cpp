// The version document as the web server sends it: decoded as the update check decodes a
// reply, and the version it holds compared the way the check compares it. Either a version
// or a reason comes back, and the comparison is an order: equal to itself, antisymmetric.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "version_compare.h"

namespace {

[[noreturn]] void fail(const char* what, const QString& version) {
  std::fprintf(stderr, "%s: %s\n", what, qPrintable(version));
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString error;
  const auto info = decodeVersionInfo(bytes, error);
  if (!info) {
    if (error.isEmpty()) fail("refused without a reason", QString::fromUtf8(bytes));
    return 0;
  }
  const QString& version = info->version;
  if (VersionCompare::compareVersions(version, version) != 0) fail("not equal to itself", version);
  for (const QString& local : {QStringLiteral("1.0.0.2"), QString(), version + QStringLiteral(".1")}) {
    const int forward = VersionCompare::compareVersions(local, version);
    if (forward < -1 || forward > 1) fail("compared outside -1..1", version);
    if (VersionCompare::compareVersions(version, local) != -forward) fail("not antisymmetric", version);
  }
  return 0;
}
