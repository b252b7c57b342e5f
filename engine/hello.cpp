/*
 * Decodes a hello from raw bytes in fixed order: magic, guid, then name.
 */
#include "session_protocol.h"

namespace pontabo {

Hello parseHello(const uint8_t* data, size_t size) {
  Hello hello;
  v4MemRead arc(data, size);
  arc.Serialize(hello.magic);
  transferString(arc, hello.guid);
  transferString(arc, hello.name);
  return hello;
}

}  // namespace pontabo
