/*
 * Decodes a whole catalogue frame, or one folder block, into plain structs. Fields must be read
 * strictly in wire order, because each starts where the one before it ended. A failed read raises
 * no error; later reads then give zeros and empty values, and the exact result, taken last, tells
 * whether the bytes were used up without a failure.
 */
#include "catalogue_decoder.h"

#include <cstring>

namespace pontabo::test {

namespace {

// A bounds-checked little-endian reader; any read past the end marks it failed.
class Reader {
 public:
  // Keeps a reference, so the bytes must outlive the reader. `at` must not exceed their size,
  // because take() subtracts it.
  Reader(const std::vector<uint8_t>& bytes, size_t at) : bytes_(bytes), at_(at) {}

  template <typename T>
  T number() {
    T value{};
    if (!take(sizeof value)) return value;
    // take() has already moved past the value, so it starts sizeof value back. The copy avoids an
    // unaligned read.
    std::memcpy(&value, bytes_.data() + at_ - sizeof value, sizeof value);
    return value;
  }
  std::string text() {
    const auto n = number<uint64_t>();
    if (n > 16384 || !take(n)) return {};
    return std::string(reinterpret_cast<const char*>(bytes_.data() + at_ - n), n);
  }
  std::vector<uint32_t> ids() {
    const auto n = number<uint64_t>();
    std::vector<uint32_t> out;
    for (uint64_t i = 0; i < n && ok_ && i <= 2048; ++i) out.push_back(number<uint32_t>());
    return out;
  }
  std::vector<DecodedNode> block() {
    const auto count = number<uint32_t>();
    std::vector<DecodedNode> nodes;
    // Checking ok_ stops a huge count soon after the data ends; the node that ran short is still
    // added.
    for (uint32_t i = 0; i < count && ok_; ++i) {
      DecodedNode n;
      n.pathId = number<uint32_t>();
      n.path = text();
      n.name = text();
      n.ext = text();
      n.atime = number<int64_t>();
      n.ctime = number<int64_t>();
      n.mtime = number<int64_t>();
      n.size = number<int64_t>();
      n.isDir = number<int32_t>();
      n.parentPathId = number<int32_t>();
      n.children = ids();
      nodes.push_back(std::move(n));
    }
    return nodes;
  }
  bool atEnd() const { return ok_ && at_ == bytes_.size(); }

 private:
  bool take(uint64_t n) {
    // Comparing with the bytes left avoids a sum that could wrap: at 8, a length of UINT64_MAX
    // would add up to 7 and seem to fit.
    if (!ok_ || n > bytes_.size() - at_) return ok_ = false;
    at_ += n;
    return true;
  }
  const std::vector<uint8_t>& bytes_;
  size_t at_;
  bool ok_ = true;
};

}  // namespace

std::vector<DecodedNode> decodeFolderBlock(const std::vector<uint8_t>& bytes, bool* exact) {
  Reader reader(bytes, 0);
  auto nodes = reader.block();
  if (exact != nullptr) *exact = reader.atEnd();
  return nodes;
}

DecodedCatalogue decodeCatalogue(const std::vector<uint8_t>& frame) {
  DecodedCatalogue c;
  Reader r(frame, 0);
  c.magic = r.number<uint32_t>();
  c.length = r.number<int32_t>();
  c.type = r.number<uint32_t>();
  c.version = r.number<int32_t>();
  const auto nFolders = r.number<int32_t>();
  const auto nUrls = r.number<int32_t>();
  const auto nServers = r.number<int32_t>();
  // The three counts precede all the lists. They are signed, so a negative one reads no entries.
  for (int32_t i = 0; i < nFolders; ++i) c.folders.push_back(r.block());
  for (int32_t i = 0; i < nUrls; ++i) c.urls.push_back(r.text());
  for (int32_t i = 0; i < nServers; ++i) {
    DecodedServer s;
    s.protocol = r.number<int32_t>();
    s.name = r.text();
    s.url = r.text();
    s.domain = r.text();
    s.port = r.number<int32_t>();
    s.user = r.text();
    s.password = r.text();
    c.servers.push_back(std::move(s));
  }
  c.exact = r.atEnd();
  return c;
}

}  // namespace pontabo::test
