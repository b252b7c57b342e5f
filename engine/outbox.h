#pragma once

// What the sender has taken for one device's connection and not yet written: the messages of
// one pass, in order, and how far the first of them has gone. It is written without ever
// blocking: a socket that fills up keeps the rest for a later pass while the sender serves the
// other devices, and its headset receives the same bytes as from one long write. Sender
// thread only; it holds the chunks it was given until they are written or it is cleared.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "queue_progress.h"
#include "records.h"
#include "threads.h"

namespace pontabo {

// One whole message: bytes of its own (a catalogue, the banned notice, open-failure
// messages), or, with `chunk` set, that chunk's FileData message for the transfer `transferId`
// as it was after `openRequests` OpenFile requests.
struct OutgoingMessage {
  std::vector<uint8_t> bytes;
  Chunk* chunk = nullptr;
  uint64_t transferId = 0;
  uint64_t openRequests = 0;
};

enum class Written {
  All,     // nothing is left
  Full,    // the socket takes no more now; the rest waits for a later pass
  Failed,  // the connection failed, or its peer has taken nothing for the limit
};

class Outbox {
 public:
  Outbox() = default;
  ~Outbox() { clear(); }
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // Whether it holds messages for the connection `fd` of the device with `serial`.
  bool isFor(uint64_t serial, int fd) const { return serial_ == serial && fd_ == fd; }
  // Gives back what it holds and serves that connection from now on.
  void claim(uint64_t serial, int fd);
  bool empty() const { return next_ == messages_.size(); }
  void add(OutgoingMessage message) { messages_.push_back(std::move(message)); }

  // Writes what the socket takes, message after message, without blocking. A chunk whose
  // data refers to its file is begun only while all of its pages are in the page cache, so
  // that the sender never waits for a disk or a network file system: one whose pages have
  // gone since the reader looked is set aside (uncached()) and the next message goes on.
  Written write(const ThreadFlag* stop);
  // The chunk messages set aside since the last call; the caller gives their chunks back.
  std::vector<OutgoingMessage>& uncached() { return uncached_; }
  // Drops every message and gives their chunks back to the pool.
  void clear();

 private:
  // Writes some of the first message from done_ on; bytes written, or -1 with errno.
  ssize_t writeSome();
  void finishMessage();

  uint64_t serial_ = 0;
  int fd_ = -1;
  std::vector<OutgoingMessage> messages_;
  size_t next_ = 0;  // the first message not yet written whole
  size_t done_ = 0;  // its bytes written
  // The file of the first message's chunk ended before its range: zeros stand in for the rest.
  bool fileEnded_ = false;
  std::vector<Chunk*> written_;  // chunks written whole, given back once per write
  std::vector<OutgoingMessage> uncached_;
  // Since the socket was found full with nothing written since.
  std::optional<QueueProgress> blocked_;
};

}  // namespace pontabo
