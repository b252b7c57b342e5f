#pragma once

// A chunk's data bytes by reference: the reader makes sure that a chunk's range of the file is
// in the page cache (it only looks when the pages are cached already, else it reads them in
// without copying them out), and the chunk keeps the file and the offset; the sender
// then passes those pages to the socket directly (sendfile). From the page cache to the socket
// the bytes are copied nowhere in the engine, and a headset receives the same FileData
// messages as when the chunk held a copy. Where the file system cannot pass pages on, the
// bytes are read into the chunk as before. Pages may leave the cache while a chunk waits in
// its queue: the sender then gives the range back to the reader rather than read the file
// itself (outbox.h), so that only the reader ever waits for a disk or a network file system,
// and a read error only ever means that nothing is queued.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "records.h"

namespace pontabo {

// Reads the data of the chunk that starts at the transfer's read position and moves the
// file's position past it: by reference when it can, else into chunk.data after the header.
// Also asks the kernel to start reading the next chunk's range, so that a file whose pages are
// not cached is read from the disk during the reader's pauses. The byte count, 0 at the end
// of the file or on a read error. Reader thread only.
size_t loadChunkData(Transfer& transfer, Chunk& chunk);

// What writing a chunk's data from its file to a socket did.
struct FileBytesSent {
  ssize_t result;    // bytes written, or -1 with errno
  bool fileShorter;  // the file ended before the chunk's range: nothing was written
};

// Writes up to `size` of the chunk's data bytes from `done` on, from its file, without
// blocking. Only for a chunk whose `file` is set, on a thread that has called
// blockBrokenPipeSignal: sendfile cannot be told MSG_NOSIGNAL, so the SIGPIPE that a peer
// which has gone raises is blocked, and taken here so that it never stays pending.
FileBytesSent sendChunkFileBytes(int socket, const Chunk& chunk, size_t done, size_t size);

// Blocks SIGPIPE for the calling thread alone (the sender's).
void blockBrokenPipeSignal();

}  // namespace pontabo
