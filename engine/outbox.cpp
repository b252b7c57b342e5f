#include "outbox.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "chunk_file_data.h"
#include "chunk_pool.h"
#include "platform/page_cache.h"
#include "thread_protocol.h"

namespace pontabo {

void Outbox::claim(uint64_t serial, int fd) {
  clear();
  serial_ = serial;
  fd_ = fd;
}

void Outbox::clear() {
  for (size_t i = next_; i < messages_.size(); ++i) {
    if (messages_[i].chunk != nullptr) written_.push_back(messages_[i].chunk);
  }
  for (const OutgoingMessage& message : uncached_) written_.push_back(message.chunk);
  uncached_.clear();
  messages_.clear();
  next_ = 0;
  done_ = 0;
  fileEnded_ = false;
  blocked_.reset();
  if (!written_.empty()) ChunkPool::putAll(written_);
  written_.clear();
}

// A chunk's message is its header, then its data from the chunk or from the file the chunk
// refers to. Should the file have become shorter since the reader cached the range, zeros
// stand in for the bytes it no longer has, so the message keeps the length its header gives.
ssize_t Outbox::writeSome() {
  const OutgoingMessage& message = messages_[next_];
  if (message.chunk == nullptr) {
    return ::send(fd_, message.bytes.data() + done_, message.bytes.size() - done_, MSG_NOSIGNAL);
  }
  const Chunk& chunk = *message.chunk;
  const auto total = static_cast<size_t>(chunk.total);
  if (chunk.file == nullptr) {
    return ::send(fd_, chunk.data.get() + done_, total - done_, MSG_NOSIGNAL);
  }
  constexpr auto kHeader = static_cast<size_t>(kChunkHeaderBytes);
  if (done_ < kHeader) {
    return ::send(fd_, chunk.data.get() + done_, kHeader - done_, MSG_NOSIGNAL | MSG_MORE);
  }
  const size_t remaining = total - done_;
  if (!fileEnded_) {
    const FileBytesSent sent = sendChunkFileBytes(fd_, chunk, done_ - kHeader, remaining);
    fileEnded_ = sent.fileShorter;
    if (!fileEnded_) return sent.result;
  }
  static const std::vector<uint8_t> zeros(65536);
  return ::send(fd_, zeros.data(), std::min(remaining, zeros.size()), MSG_NOSIGNAL);
}

namespace {

bool pagesHaveGone(const OutgoingMessage& message) {
  const Chunk* chunk = message.chunk;
  return chunk != nullptr && chunk->file != nullptr && chunk->pagesCounted &&
         platform::rangeUncached(chunk->file->fd(), chunk->offset,
                                 static_cast<size_t>(chunk->count));
}

}  // namespace

void Outbox::finishMessage() {
  OutgoingMessage& message = messages_[next_];
  if (message.chunk != nullptr) written_.push_back(message.chunk);
  message = OutgoingMessage{};
  ++next_;
  done_ = 0;
  fileEnded_ = false;
}

// The watch of the queue begins only when a write finds the socket full: most writes never
// do, and they spare the look at the queue.
Written Outbox::write(const ThreadFlag* stop) {
  Written result = Written::All;
  while (!empty()) {
    if (stopRequested(stop)) {
      result = Written::Full;
      break;
    }
    if (done_ == 0 && pagesHaveGone(messages_[next_])) {
      uncached_.push_back(std::move(messages_[next_]));
      messages_[next_] = OutgoingMessage{};
      ++next_;
      continue;
    }
    const ssize_t n = writeSome();
    if (n >= 0) {
      blocked_.reset();
      done_ += static_cast<size_t>(n);
      const OutgoingMessage& message = messages_[next_];
      const size_t size = message.chunk != nullptr ? static_cast<size_t>(message.chunk->total)
                                                   : message.bytes.size();
      if (done_ >= size) finishMessage();
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      result = Written::Failed;
    } else if (!blocked_) {
      blocked_.emplace(fd_);
      result = Written::Full;
    } else {
      result = blocked_->stalled() ? Written::Failed : Written::Full;
    }
    break;
  }
  if (!written_.empty()) ChunkPool::putAll(written_);
  written_.clear();
  if (empty()) {
    messages_.clear();
    next_ = 0;
  }
  return result;
}

}  // namespace pontabo
