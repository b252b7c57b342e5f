#pragma once

// A headset for the bridge's tests: a TCP connection from the headset namespace to the
// engine, the hello, the requests, and the engine's frames read back. Every wait is bounded.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pontabo::test {

struct EngineFrame {
  uint32_t type = 0;
  std::vector<uint8_t> body;  // what follows the version
};

struct CatalogueNode {
  uint32_t pathId = 0;
  std::string path;
  std::string name;
  int64_t size = 0;
  int32_t isDir = 0;
};

struct Catalogue {
  std::vector<CatalogueNode> nodes;  // of every folder block, in order
  std::vector<std::string> urls;
};

Catalogue parseCatalogue(const std::vector<uint8_t>& body);

class BridgeHeadset {
 public:
  BridgeHeadset() = default;
  ~BridgeHeadset();
  BridgeHeadset(const BridgeHeadset&) = delete;
  BridgeHeadset& operator=(const BridgeHeadset&) = delete;

  // Connects to 192.0.2.1:20330 and sends the hello.
  bool connectAndGreet(const std::string& guid, const std::string& name);

  bool openFile(uint64_t transferId, uint32_t pathId);
  bool closeFile(uint64_t transferId);
  bool removeUrls(const std::vector<std::string>& urls);

  // The next frame from the engine, or nothing after `timeoutMs` or when the connection ends.
  std::optional<EngineFrame> readFrame(int timeoutMs);

 private:
  bool sendRequest(uint32_t type, const std::vector<uint8_t>& body);
  bool sendAll(const std::vector<uint8_t>& bytes);
  bool receiveExactly(uint8_t* data, size_t n, int timeoutMs);

  int fd_ = -1;
};

}  // namespace pontabo::test
