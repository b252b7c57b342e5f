#pragma once

// The header that frames every message from the engine to a headset:
//
//   frame   := magic:u32 length:i32 type:u32 version:i32 body
//   magic   := 0x056EE617
//   length  := bytes after the length field (type, version and body)
//   version := 0x00100001
//
// All integers little-endian (archive.h).

#include <cstdint>

#include "archive.h"

namespace pontabo {

// Writes magic, a length of 0, type and version; finishFrame fills in the length.
void beginFrame(v4MemWrite& arc, uint32_t type);
void finishFrame(v4MemWrite& arc);

}  // namespace pontabo
