#pragma once

// Reads catalogue messages and folder blocks back, for the tests. Written from the message
// layout, independently of the builder.

#include <cstdint>
#include <string>
#include <vector>

namespace pontabo::test {

struct DecodedNode {
  uint32_t pathId = 0;
  std::string path;
  std::string name;
  std::string ext;
  int64_t atime = 0;
  int64_t ctime = 0;
  int64_t mtime = 0;
  int64_t size = 0;
  int32_t isDir = -1;
  int32_t parentPathId = 0;
  std::vector<uint32_t> children;
};

struct DecodedServer {
  int32_t protocol = 0;
  std::string name;
  std::string url;
  std::string domain;
  int32_t port = 0;
  std::string user;
  std::string password;
};

struct DecodedCatalogue {
  uint32_t magic = 0;
  int32_t length = 0;
  uint32_t type = 0;
  int32_t version = 0;
  std::vector<std::vector<DecodedNode>> folders;
  std::vector<std::string> urls;
  std::vector<DecodedServer> servers;
  bool exact = false;  // every byte consumed, nothing missing
};

// One folder block; `exact` as above.
std::vector<DecodedNode> decodeFolderBlock(const std::vector<uint8_t>& bytes, bool* exact);
DecodedCatalogue decodeCatalogue(const std::vector<uint8_t>& frame);

}  // namespace pontabo::test
