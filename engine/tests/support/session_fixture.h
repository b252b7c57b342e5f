#pragma once

// A fixture for tests of whole headset sessions against the engine's receiver, sender and
// reader threads: a shared folder, a listener for test headsets, and helpers to look at what
// the engine holds for a headset.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device_registry.h"
#include "engine_state.h"
#include "support/netns.h"
#include "support/test_headset.h"

namespace pontabo::test {

inline constexpr int64_t kMiB = 1048576;
inline constexpr int kSessionWaitMs = 20000;

class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(insidePrivateNamespaces()) << "run under netns-run";
    publishCatalogue({1, 2, 3});
  }
  void TearDown() override { threads_.reset(); }

  void startThreads() { threads_ = std::make_unique<SessionThreads>(); }

  // A headset that has said hello; with `readCatalogue`, it has also read its catalogue.
  std::unique_ptr<TestHeadset> connect(const std::string& guid, int receiveBuffer = 0,
                                       bool readCatalogue = true) {
    auto headset = std::make_unique<TestHeadset>(listener_, receiveBuffer);
    headset->hello(guid);
    if (readCatalogue) {
      const std::optional<Frame> catalogue = headset->readFrame(kSessionWaitMs);
      EXPECT_TRUE(catalogue && catalogue->type == kMessageCatalogue);
    } else {
      // Bytes that come with the hello are dropped: requests wait until it has been read.
      EXPECT_TRUE(waitUntil([&] { return isDeviceDisconnected(guid) == false; }, kSessionWaitMs));
    }
    return headset;
  }

  // The device of a guid, null for an unknown one.
  static Device* findDevice(const std::string& guid) REQUIRES(devicesMutex) {
    for (Device* device : *devices) {
      if (device->guid == guid) return device;
    }
    return nullptr;
  }

  static size_t recordsOf(const std::string& guid) {
    MutexLock lock(devicesMutex);
    const Device* device = findDevice(guid);
    return device == nullptr ? 0 : device->transfers.size();
  }

  static uint64_t serialOf(const std::string& guid) {
    MutexLock lock(devicesMutex);
    const Device* device = findDevice(guid);
    return device == nullptr ? 0 : device->serial;
  }

  SharedFolder folder_;
  SessionListener listener_;
  std::unique_ptr<SessionThreads> threads_;
};

// The open files, sockets and other descriptors of this process.
size_t openDescriptors();

// Reads until `count` open-failure messages (FileData with offset 0 and count 0, 36 bytes)
// have come, checking each; their transfer ids in the order they came, fewer on time-out.
std::vector<uint64_t> readOpenFailures(TestHeadset& headset, size_t count, int timeoutMs);

// The bytes of several requests, one after the other.
std::vector<uint8_t> joined(const std::vector<std::vector<uint8_t>>& requests);

// The longest that getAllDeviceGuids took, asked every few milliseconds while `work` runs.
long long slowestRegistryQueryMs(const std::function<void()>& work);

// The first `sent` bytes (at least 8) of a request frame announcing `length` bytes.
std::vector<uint8_t> unfinishedFrame(int64_t length, size_t sent);

}  // namespace pontabo::test
