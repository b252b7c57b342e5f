/*
 * Plays the headset's side of the engine's protocol over one TCP socket, so tests can drive a
 * running engine. connectAndGreet has to succeed first, because the requests and readFrame use the
 * socket it opens. A request writes its body, sendRequest puts magic, length and type in front,
 * and sendAll pushes the bytes out; in the other direction readFrame splits the stream into frames
 * and parseCatalogue decodes a catalogue body. After a failed or timed-out read the stream may
 * stand in the middle of a frame, so the connection should not be read further.
 */
#include "bridge_headset.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "archive.h"
#include "support/netns.h"

namespace pontabo::test {

namespace {

// Three magics tell three kinds of message apart: the hello, a request from the headset and a
// frame from the engine.
constexpr uint32_t kHelloMagic = 0xD43785B1;
constexpr uint32_t kRequestMagic = 0x0759E6AA;
constexpr uint32_t kOpenFile = 0xE185611E;
constexpr uint32_t kCloseFile = 0x24C9E3D7;
constexpr uint32_t kRemoveUrls = 0x8370A1F7;
constexpr uint32_t kEngineFrameMagic = 0x056EE617;

// Returns the value instead of filling a variable, so fields a test has no use for can be read and
// dropped in one expression.
template <typename T>
T load(v4MemRead& in) {
  T value{};
  in.Serialize(value);
  return value;
}

std::string loadText(v4MemRead& in) {
  std::string text;
  transferString(in, text);
  return text;
}

}  // namespace

// The order of the reads is the wire format: three counts, then a node count and nodes for each
// folder, then the urls. Unused fields must still be read, or every later field would shift.
// Whatever follows the urls is left unread.
Catalogue parseCatalogue(const std::vector<uint8_t>& body) {
  v4MemRead in(body.data(), body.size());
  Catalogue catalogue;
  const auto folders = load<int32_t>(in);
  const auto urls = load<int32_t>(in);
  (void)load<int32_t>(in);  // servers
  for (int32_t f = 0; f < folders; ++f) {
    const auto count = load<uint32_t>(in);
    // The count comes from the frame; the IsEnd check stops a too large one where the bytes end,
    // instead of adding empty nodes up to the count.
    for (uint32_t i = 0; i < count && !in.IsEnd(); ++i) {
      CatalogueNode node;
      node.pathId = load<uint32_t>(in);
      node.path = loadText(in);
      node.name = loadText(in);
      (void)loadText(in);  // ext
      for (int t = 0; t < 3; ++t) (void)load<int64_t>(in);  // atime, ctime, mtime
      node.size = load<int64_t>(in);
      node.isDir = load<int32_t>(in);
      (void)load<int32_t>(in);  // parent
      std::vector<uint32_t> children;
      // The child ids are not kept; reading them moves the reader on to the next node.
      transferU32List(in, children);
      catalogue.nodes.push_back(std::move(node));
    }
  }
  for (int32_t u = 0; u < urls; ++u) catalogue.urls.push_back(loadText(in));
  return catalogue;
}

BridgeHeadset::~BridgeHeadset() {
  if (fd_ >= 0) ::close(fd_);
}

bool BridgeHeadset::connectAndGreet(const std::string& guid, const std::string& name) {
  fd_ = headsetSocket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in engine{};
  engine.sin_family = AF_INET;
  engine.sin_port = htons(20330);
  ::inet_pton(AF_INET, kEngineAddress, &engine.sin_addr);
  // On failure the socket stays in fd_, and the destructor closes it.
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&engine), sizeof engine) != 0) return false;
  v4MemWrite hello;
  uint32_t magic = kHelloMagic;
  hello.Serialize(magic);
  // Copies, because transferString works on a modifiable text; loadText uses the same call to fill
  // one.
  std::string g = guid;
  std::string n = name;
  transferString(hello, g);
  transferString(hello, n);
  return sendAll(hello.bytes());
}

bool BridgeHeadset::openFile(uint64_t transferId, uint32_t pathId) {
  v4MemWrite body;
  int32_t path = static_cast<int32_t>(pathId);
  int32_t priority = 0;
  int32_t unused = 0;
  body.Serialize(transferId);
  body.Serialize(path);
  body.Serialize(priority);
  body.Serialize(unused);
  return sendRequest(kOpenFile, body.bytes());
}

bool BridgeHeadset::closeFile(uint64_t transferId) {
  v4MemWrite body;
  body.Serialize(transferId);
  return sendRequest(kCloseFile, body.bytes());
}

bool BridgeHeadset::removeUrls(const std::vector<std::string>& urls) {
  v4MemWrite body;
  int32_t count = static_cast<int32_t>(urls.size());
  body.Serialize(count);
  // Each url is copied for the same reason as the texts of the hello.
  for (std::string url : urls) transferString(body, url);
  return sendRequest(kRemoveUrls, body.bytes());
}

bool BridgeHeadset::sendRequest(uint32_t type, const std::vector<uint8_t>& body) {
  v4MemWrite frame;
  uint32_t magic = kRequestMagic;
  // The length counts the type's 4 bytes and the body, but not the magic or the length itself: a
  // body of 8 bytes gives 12.
  int32_t length = static_cast<int32_t>(4 + body.size());
  frame.Serialize(magic);
  frame.Serialize(length);
  frame.Serialize(type);
  std::vector<uint8_t> bytes = body;
  if (!bytes.empty()) frame.SerializeBytes(bytes.data(), bytes.size());
  return sendAll(frame.bytes());
}

bool BridgeHeadset::sendAll(const std::vector<uint8_t>& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take fewer bytes than offered, so the loop goes on from what was accepted.
    // MSG_NOSIGNAL turns a connection the engine has closed into a plain error; without it SIGPIPE
    // would end the test process.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool BridgeHeadset::receiveExactly(uint8_t* data, size_t n, int timeoutMs) {
  // The deadline is fixed once for all n bytes, so data that trickles in does not extend it: with
  // 1000 ms and a first piece after 400, 600 remain for the rest.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t got = 0;
  while (got < n) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // A poll that timed out or was interrupted goes back to the deadline check, which alone
    // decides when to give up.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t r = ::recv(fd_, data + got, n - got, 0);
    // 0 means that the engine closed the connection; bytes already received for this read are lost
    // to the caller.
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

std::optional<EngineFrame> BridgeHeadset::readFrame(int timeoutMs) {
  uint8_t header[16];
  // Header and body each get the full timeout, so with 2000 ms a frame can take up to about 4000.
  if (!receiveExactly(header, sizeof header, timeoutMs)) return std::nullopt;
  v4MemRead in(header, sizeof header);
  const auto magic = load<uint32_t>(in);
  const auto length = load<int32_t>(in);
  EngineFrame frame;
  frame.type = load<uint32_t>(in);
  // The length includes type and version, 8 bytes together, so 8 means an empty body. A smaller
  // value must be refused here, because length - 8 would turn negative and become a huge size in
  // the cast.
  if (magic != kEngineFrameMagic || length < 8) return std::nullopt;
  frame.body.resize(static_cast<size_t>(length - 8));
  if (!frame.body.empty() && !receiveExactly(frame.body.data(), frame.body.size(), timeoutMs)) {
    return std::nullopt;
  }
  return frame;
}

}  // namespace pontabo::test
