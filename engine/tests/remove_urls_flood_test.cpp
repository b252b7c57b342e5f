// A RemoveUrls request of the greatest length holds no lock for long: the registry queries of
// the window are answered while it is carried out, and the urls it names are removed.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "engine_state.h"
#include "session_protocol.h"
#include "support/session_fixture.h"

namespace pontabo {
namespace {

class RemoveUrlsFloodTest : public test::SessionFixture {};

std::string urlOf(int i) { return "http://host/clip-" + std::to_string(10000 + i); }

TEST_F(RemoveUrlsFloodTest, RegistryAnswersWhileTheGreatestRequestIsCarriedOut) {
  constexpr int kUrls = 1000;
  for (int i = 0; i < kUrls; ++i) addUrlResource(urlOf(i));
  setDeletable(1);
  startThreads();
  // As long as the shared ones and equal to none of them but the last three.
  const std::string other = "http://host/clip-zzzzz";
  std::vector<std::string> urls;
  size_t bytes = 8 + 3 * (8 + urlOf(0).size());
  while (bytes + 8 + other.size() <= static_cast<size_t>(kMaxRequestBytes)) {
    urls.push_back(other);
    bytes += 8 + other.size();
  }
  urls.push_back(urlOf(5));
  urls.push_back(urlOf(3));
  urls.push_back(urlOf(5));  // already removed: nothing more
  const std::vector<uint8_t> request = test::removeUrlsRequest(urls);
  ASSERT_LE(request.size(), 8 + static_cast<size_t>(kMaxRequestBytes));

  std::unique_ptr<test::TestHeadset> headset = connect("remover");
  const long long slowest = test::slowestRegistryQueryMs([&] {
    headset->send(request);
    // Carried out once the request that follows it is answered.
    headset->send(test::openFileRequest(7, 0, 0));
    EXPECT_EQ(test::readOpenFailures(*headset, 1, 60000), std::vector<uint64_t>{7});
  });
  EXPECT_LT(slowest, 1000);

  MutexLock lock(resourcesMutex);
  std::vector<std::string> left;
  for (const HttpResource& resource : *urlResources) left.push_back(resource.url);
  ASSERT_EQ(left.size(), static_cast<size_t>(kUrls) - 2);
  EXPECT_EQ(std::count(left.begin(), left.end(), urlOf(5)), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), urlOf(3)), 0);
  EXPECT_EQ(left.front(), urlOf(0));
  EXPECT_EQ(left.back(), urlOf(kUrls - 1));
  EXPECT_FALSE(catalogueUpToDate);
}

}  // namespace
}  // namespace pontabo
