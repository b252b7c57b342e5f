#pragma once

// The records that the engine's threads share: sockets, shared resources, headsets, their
// file transfers and the chunk buffers that carry file data from the reader to the sender.
//
// Ownership: Device objects are created by the first hello of their guid; they never move. A
// thread that goes on using a Device* after releasing devicesMutex pins it (device.h), and a
// device that the registry forgets is freed only once no thread has it pinned. Transfers
// belong to their Device; outside devicesMutex only the reader thread holds them, and only the
// reader frees a finished one. A Chunk has exactly one holder at a time: the pool, the reader
// filling it, a transfer's queue, or the sender sending it.

#include <netinet/in.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive.h"
#include "locks.h"

namespace pontabo {

// One open socket of the engine: a TCP listener or a UDP broadcast socket.
struct ListenSocket {
  int32_t descriptor = -1;  // -1 when closed
  sockaddr_in address{};    // the address the socket is bound to (network byte order inside)
};

// One shared file or folder.
struct FileFolderResource {
  uint32_t id = 0;
  std::string path;        // exactly as the application gave it
  v4MemWrite cachedBlock;  // this resource's folder block; empty = scan again
  // The path ids of the files that cachedBlock lists (kept with it by the catalogue builder).
  std::vector<uint32_t> cachedFileIds;
  // Counts every emptying of cachedBlock by the registry (re-add, refresh), so that the
  // catalogue builder can tell a block built from an older copy from a current one.
  uint64_t blockGeneration = 0;
};

// One shared video URL.
struct HttpResource {
  uint32_t id = 0;
  std::string url;
};

// One media server's settings.
struct MediaServerResource {
  uint32_t id = 0;
  int32_t protocol = 0;  // 1 SMB, 2 FTP, 3 SFTP, 4 WebDAV, 5 WebDAVS
  std::string name;
  std::string url;
  std::string user;
  std::string password;
  int32_t port = 0;
  std::string domain;  // for FTP servers: the text encoding
};

// Data bytes in one FileData message, and the header in front of them.
inline constexpr int32_t kChunkDataBytes = 1048576;
inline constexpr int32_t kChunkHeaderBytes = 36;

// An open file shared by a transfer and the chunks that refer to its data; closed when the
// last of them lets go, so a chunk's descriptor stays valid while it is sent even if its
// transfer has closed the file meanwhile.
class SharedFile {
 public:
  explicit SharedFile(FILE* file);
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;
  ~SharedFile();
  // Taken once, so that the sender never looks into the stream the reader uses.
  int fd() const { return fd_; }

 private:
  FILE* file_;
  int fd_;
};

// A buffer holding one complete FileData message: 36 header bytes, then up to 1 MiB of data.
// When `file` is set, the data bytes are not in the buffer but in that file at `offset`
// (see chunk_file_data.h); the pool lets go of the file when the chunk comes back.
struct Chunk {
  Chunk() : data(new uint8_t[kChunkHeaderBytes + kChunkDataBytes]) {}
  std::unique_ptr<uint8_t[]> data;
  int64_t offset = 0;  // file offset of the data
  int32_t count = 0;   // data bytes; 0 for the open-failure message
  int32_t total = 0;   // bytes to send: 36 + count
  uint64_t owner = 0;  // serial of the device it was taken for, 0 for none (chunk_pool.h)
  std::shared_ptr<const SharedFile> file;
  // The reader saw every page of the file's range counted in the page cache, so the sender
  // can tell whether they are still there (a hole of a sparse file on a memory file system
  // is never counted, and needs no reading either).
  bool pagesCounted = false;
};

// At most this many chunks (1 MiB each) exist at once, so that headsets which widen their
// windows and then take nothing cannot make the engine read their files into memory. Four
// headsets streaming with 32 MiB windows hold about 130; at the limit the reader waits until
// the sender has sent or dropped chunks.
inline constexpr size_t kMaxChunks = 512;
// At most this many chunks are held for one device (its queues, and what the reader and sender
// hold for it), so that one headset cannot take the budget from the others: at least four
// headsets each get their share.
inline constexpr size_t kMaxChunksPerDevice = kMaxChunks / 4;
// At most this many chunks wait in one transfer's queue, so that one stalled transfer cannot
// take the whole budget from the others. A headset that keeps up has at most its window
// (about 30 MiB) queued; the reader goes on with a full transfer once the sender has sent
// from it.
inline constexpr size_t kMaxQueuedChunksPerTransfer = 64;

// Transfer states.
enum TransferState : int32_t {
  kTransferCreated = 0,
  kTransferOpenRequested = 1,
  kTransferStreaming = 2,
  kTransferCloseRequested = 3,
  kTransferClosed = 4,
};

// One file that a headset has opened.
//
// The receiver changes the request fields, the reader and sender read them, all under
// `mutex`, which also guards the queue. The file handle and readPos belong to the reader
// thread alone (and to the hard disconnect at shutdown, when no thread runs).
class Transfer {
 public:
  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer();

  // Closes any open file, then sizes and opens `path` for reading (file stays null when it
  // cannot be). The path itself is stored by the OpenFile request, so that a newer request
  // that comes in while an older one is being opened is never overwritten.
  void open(const std::string& path) EXCLUDES(mutex);
  // The first window of a file just opened: from 0, 10 MiB ahead (30 MiB with priority),
  // capped at the size. Set together with the state that makes the transfer stream, so that
  // every UpdateWindow from then on applies to it.
  void beginWindow() REQUIRES(mutex);
  // Closes the file, zeroes size and positions, drops an owed open-failure message and
  // returns every queued chunk to the pool.
  void close() EXCLUDES(mutex);
  // Asks the reader to close the file, and from now on nothing the record holds or owes
  // reaches the headset: queued chunks go back to the pool, an owed open-failure message and
  // a pending seek are dropped.
  void requestClose() REQUIRES(mutex);
  // Returns every queued chunk to the pool.
  void dropQueuedChunks() EXCLUDES(mutex);
  // The same, for a caller that already holds the transfer's mutex.
  void returnQueuedChunks() REQUIRES(mutex);
  // The record will never send anything again: closed, with nothing queued or owed.
  bool finished() const REQUIRES(mutex) {
    return state == kTransferClosed && queue.empty() && !failurePending;
  }

  Mutex mutex;
  uint64_t id GUARDED_BY(mutex) = 0;
  std::string path GUARDED_BY(mutex);
  int32_t state GUARDED_BY(mutex) = kTransferCreated;
  int64_t size GUARDED_BY(mutex) = 0;
  int64_t sendPos GUARDED_BY(mutex) = 0;
  int64_t windowEnd GUARDED_BY(mutex) = 0;
  int32_t seekPending GUARDED_BY(mutex) = 0;
  int32_t priority GUARDED_BY(mutex) = 0;
  // Counts OpenFile requests, so that the reader can tell whether one came in while it opened.
  uint64_t openRequests GUARDED_BY(mutex) = 0;
  // The open failed: the sender owes the headset the open-failure message, which needs no
  // chunk (it is written when it is sent).
  bool failurePending GUARDED_BY(mutex) = false;
  std::deque<Chunk*> queue GUARDED_BY(mutex);

  // Reader thread only. sharedFile owns `file` while it is open, and chunks that refer to the
  // file's data hold it too.
  FILE* file = nullptr;
  int64_t readPos = 0;
  // The OpenFile (openRequests) whose file was found openable while no chunk could be had: it
  // waits for a chunk without holding the file, and is not opened again until one is free.
  uint64_t openedWithoutChunk = 0;
  std::shared_ptr<const SharedFile> sharedFile;
};

// The items of one DeleteFiles or RemoveUrls request (count, then the path ids or urls):
// bytes[from, to).
struct DeleteRequest {
  uint32_t type = 0;
  std::vector<uint8_t> bytes;
  size_t from = 0;
  size_t to = 0;
};

// One headset, by guid. Every field is guarded by devicesMutex.
struct Device {
  Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  ~Device();

  std::string guid GUARDED_BY(devicesMutex);
  std::string name GUARDED_BY(devicesMutex);
  std::string ip GUARDED_BY(devicesMutex);
  int32_t banned GUARDED_BY(devicesMutex) = 0;
  uint32_t lastBannedNoticeMs GUARDED_BY(devicesMutex) = 0;
  int32_t needsCatalogue GUARDED_BY(devicesMutex) = 1;
  int32_t socket GUARDED_BY(devicesMutex) = -1;
  sockaddr_in peer GUARDED_BY(devicesMutex){};
  uint16_t port GUARDED_BY(devicesMutex) = 0;  // network byte order, as in the socket address
  std::vector<uint8_t> rxBuffer GUARDED_BY(devicesMutex);
  // The part of the shared receive budget that rxBuffer's memory holds (receive_budget.h).
  size_t rxCounted GUARDED_BY(devicesMutex) = 0;
  // The live transfers in creation order; the reader frees finished ones (read_thread.cpp).
  // The list may move when it grows: threads copy it under devicesMutex.
  std::vector<Transfer*> transfers GUARDED_BY(devicesMutex);
  // The record of each transfer id (ids are unique within a device), so that a request finds
  // its transfer without walking the list. Only the receiver changes transfer ids.
  std::unordered_map<uint64_t, Transfer*> transfersById GUARDED_BY(devicesMutex);
  // Where the search for a finished record to take over starts once the list is full.
  size_t reuseCursor GUARDED_BY(devicesMutex) = 0;
  // The transfer ids of OpenFile requests that no record serves, each owed the open-failure
  // message (sent by the sender, in order).
  std::deque<uint64_t> unservedOpens GUARDED_BY(devicesMutex);
  // DeleteFiles and RemoveUrls requests waiting for the receiver, which carries them out
  // after it has released devicesMutex (delete_files.h).
  std::vector<DeleteRequest> deleteRequests GUARDED_BY(devicesMutex);

  // Unique for the life of the process; the chunk pool counts each device's chunks by it.
  const uint64_t serial;
  // When the device was last disconnected, as a count of disconnects: the smallest among the
  // disconnected devices is the one disconnected longest.
  uint64_t disconnectedAt GUARDED_BY(devicesMutex) = 0;
  // Threads that use the device after releasing devicesMutex, and whether the registry has
  // forgotten it (the last thread to unpin a forgotten device frees it).
  int32_t pins GUARDED_BY(devicesMutex) = 0;
  bool forgotten GUARDED_BY(devicesMutex) = false;
};

uint32_t monotonicMillis();

// An accepted connection whose hello has not been read yet.
struct PendingConnection {
  int32_t fd = -1;
  std::string ip;
  sockaddr_in peer{};
  uint16_t port = 0;  // network byte order
  uint32_t acceptedMs = monotonicMillis();  // when it was accepted, for the hello time-out
};

// Frame header of every message from the engine to a headset: magic, length (bytes after
// the length field: type, version and body), type, version.
inline constexpr uint32_t kFrameMagic = 0x056EE617;
inline constexpr int32_t kProtocolVersion = 0x00100001;
inline constexpr uint32_t kMessageCatalogue = 0x4F7152BD;
inline constexpr uint32_t kMessageFileData = 0x17DF5270;
inline constexpr uint32_t kMessageBannedNotice = 0xF5B104AB;

// The 16-byte BannedNotice frame.
std::vector<uint8_t> buildBannedNoticeFrame();

}  // namespace pontabo
