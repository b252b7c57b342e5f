#pragma once

// What a headset sends on its session connection:
//
//   hello   := magic:u32 guid:text name:text      unframed, in the first receive (<= 1024 bytes)
//   request := magic:u32 length:i32 type:u32 body  length counts type and body
//
//   OpenFile      transferId:u64 pathId:i32 priority:i32 unused:i32
//   UpdateWindow  transferId:u64 seek:i32 pos:i64 end:i64
//   CloseFile     transferId:u64
//   DeleteFiles   count:i32 pathId:i32 x count
//   RemoveUrls    count:i32 url:text x count
//
// A field beyond the end of a request keeps its default (0). All integers little-endian,
// texts as archive.h's text field.

#include <cstddef>
#include <cstdint>
#include <string>

#include "records.h"

namespace pontabo {

inline constexpr uint32_t kHelloMagic = 0xD43785B1;
inline constexpr uint32_t kRequestMagic = 0x0759E6AA;

inline constexpr uint32_t kRequestOpenFile = 0xE185611E;
inline constexpr uint32_t kRequestUpdateWindow = 0xF9829890;
inline constexpr uint32_t kRequestCloseFile = 0x24C9E3D7;
inline constexpr uint32_t kRequestDeleteFiles = 0xD4CAD0AC;
inline constexpr uint32_t kRequestRemoveUrls = 0x8370A1F7;

// Bytes taken by one receive (the whole hello must fit in the first one).
inline constexpr size_t kReceiveBytes = 1024;
// No request a headset sends comes near this; a frame announcing more ends the connection,
// so a device's receive buffer never holds more than one such request and one receive.
inline constexpr int32_t kMaxRequestBytes = 16 * 1024 * 1024;

struct Hello {
  uint32_t magic = 0;
  std::string guid;
  std::string name;
};

// Reads a hello from the bytes of a first receive. Never fails: missing fields stay at their
// defaults (magic 0, empty texts), texts cut short end where the bytes end.
Hello parseHello(const uint8_t* data, size_t size);

// Carries out every complete request in the device's receive buffer and removes it from the
// buffer. A DeleteFiles or RemoveUrls request is only queued for runDeleteRequests
// (delete_files.h), and the requests after it wait in the buffer until that has run and this
// is called again. false: the stream is broken (wrong magic, negative or oversized length), or the device owes more
// open-failure answers than it may (session_limits.h), and the connection must be dropped.
bool processDeviceMessages(Device* device) REQUIRES(devicesMutex);

}  // namespace pontabo
