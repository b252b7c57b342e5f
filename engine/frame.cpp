/*
 * Builds a message in place: the header goes in first with a placeholder length, the caller
 * appends the body, and the length is patched once the end is known.
 */
#include "frame.h"

#include "records.h"

namespace pontabo {

void beginFrame(v4MemWrite& arc, uint32_t type) {
  uint32_t magic = kFrameMagic;
  int32_t length = 0;
  int32_t version = kProtocolVersion;
  arc.Serialize(magic);
  arc.Serialize(length);
  arc.Serialize(type);
  arc.Serialize(version);
}

void finishFrame(v4MemWrite& arc) {
  // Magic and length itself, 8 bytes, are not counted: a frame without a body is 16 bytes and gets
  // length 8. The frame must start at the archive's beginning, because the patch position is fixed
  // at 4.
  const auto length = static_cast<int32_t>(arc.GetPosition() - 8);
  arc.patch(4, &length, sizeof length);
}

std::vector<uint8_t> buildBannedNoticeFrame() {
  v4MemWrite arc;
  beginFrame(arc, kMessageBannedNotice);
  finishFrame(arc);
  return arc.takeBytes();
}

}  // namespace pontabo
