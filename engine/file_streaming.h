#pragma once

// Streaming a transfer's file as FileData messages, each a chunk that already holds its whole
// message so that the sender passes it to the socket unchanged:
//
//   FileData := frame header (type 0x17DF5270, length 28 + count)
//               transferId:u64 offset:i64 count:i32 bytes[count]
//
// count 0 with offset 0 (36 bytes in all) tells the headset that the file could not be
// opened or is empty.

#include <cstdint>

#include "records.h"

namespace pontabo {

// One step of work on each transfer of the device (open, close, seek, read one chunk), only
// on priority transfers when priorityOnly is set. Takes devicesMutex only to look at the
// device; no lock is held while a file is read. true when a chunk with data was queued.
bool pumpDeviceTransfers(Device* device, bool priorityOnly) EXCLUDES(devicesMutex);

// Writes the 36-byte FileData header into the front of the chunk and sets its total.
void writeFileDataHeader(Chunk& chunk, uint64_t transferId);
// Writes a 36-byte FileData header (the open-failure message with offset 0 and count 0).
void writeFileDataHeader(uint8_t* header, uint64_t transferId, int64_t offset, int32_t count);

}  // namespace pontabo
