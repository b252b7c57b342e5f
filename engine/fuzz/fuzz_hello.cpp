// Reads arbitrary bytes as the first receive of a connection.

#include <cstddef>
#include <cstdint>

#include "session_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const pontabo::Hello hello = pontabo::parseHello(data, size);
  if (hello.guid.size() + hello.name.size() > size) __builtin_trap();
  return 0;
}
