// Symbolic links that take the place of a listed file, of a directory on its way, or of a
// directory in the middle of a scan: nothing outside the shared folder is opened, streamed,
// deleted or listed. Every case runs twice: with the kernel resolving the paths and with the
// descriptor walk that stands in where it cannot.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "media_extensions.h"
#include "platform/beneath.h"
#include "support/netns.h"
#include "support/test_headset.h"
#include "temp_tree.h"
#include "tree_node.h"

namespace pontabo {
namespace {

constexpr int kWaitMs = 10000;

enum class Resolver { Kernel, DescriptorWalk };

std::string nameOf(Resolver r) { return r == Resolver::Kernel ? "kernel" : "descriptor walk"; }

// Selects the resolver for one case and goes back to the kernel's afterwards.
class ResolverScope {
 public:
  explicit ResolverScope(Resolver r) { platform::useDescriptorWalk(r == Resolver::DescriptorWalk); }
  ~ResolverScope() { platform::useDescriptorWalk(false); }
  ResolverScope(const ResolverScope&) = delete;
  ResolverScope& operator=(const ResolverScope&) = delete;
};

const Resolver kResolvers[] = {Resolver::Kernel, Resolver::DescriptorWalk};

// Replaces `path` by a symbolic link to `target`, keeping what was there under path + ".real".
void swapForLink(const std::string& target, const std::string& path) {
  ASSERT_EQ(std::rename(path.c_str(), (path + ".real").c_str()), 0) << path;
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// ---- the scan ----------------------------------------------------------------------------

const std::vector<std::string>& extensions() {
  static const std::vector<std::string> sorted = [] {
    std::vector<std::string> list = mediaExtensionsInBuildOrder();
    sortByteWise(list);
    return list;
  }();
  return sorted;
}

std::vector<std::string> pathsOf(const WorkList& list) {
  std::vector<std::string> paths;
  for (const TreeNode* node : list) paths.emplace_back(node->path);
  return paths;
}

// The shared tree root/a/b/clip.mp4 and, outside it, a tree with the same names below
// a directory `a` whose film must never be listed.
struct ScanCase {
  const char* name;
  int scannedBeforeSwap;  // directories of the work list read before `a` becomes a link
};

TEST(SymlinkSafetyTest, ScanDoesNotFollowADirectorySwappedForALinkMidScan) {
  const ScanCase cases[] = {
      // `a` itself: read after it was listed as a directory.
      {"listed directory", 1},
      // `a/b`: its own entry is real, but the directory on its way is a link by then.
      {"directory on the way", 2},
  };
  for (const Resolver resolver : kResolvers) {
    for (const ScanCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + nameOf(resolver));
      ResolverScope scope(resolver);
      test::TempTree shared;
      shared.dir("root");
      shared.dir("root/a");
      shared.dir("root/a/b");
      shared.file("root/a/b/clip.mp4", 10);
      test::TempTree outside;
      outside.dir("a");
      outside.dir("a/b");
      outside.file("a/b/secret.mp4", 10);
      outside.file("a/secret.mkv", 10);

      ScanArena arena;
      std::pmr::memory_resource* region = arena.region();
      WorkList list{makeTreeNode(shared.path("root"), extensions(), arena)};
      ASSERT_NE(list.front(), nullptr);
      size_t i = 0;
      for (; i < list.size() && i < static_cast<size_t>(c.scannedBeforeSwap); ++i) {
        scanDirectory(list[i], list, extensions(), arena, region);
      }
      swapForLink(outside.path("a"), shared.path("root/a"));
      for (; i < list.size(); ++i) scanDirectory(list[i], list, extensions(), arena, region);

      for (const std::string& path : pathsOf(list)) {
        EXPECT_EQ(path.find("secret"), std::string::npos) << path;
      }
    }
  }
}

// ---- headsets ----------------------------------------------------------------------------

class SymlinkSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::insidePrivateNamespaces()) << "run under netns-run";
    test::publishCatalogue({1, 2, 3});
    // Outside every share: listed once, then no longer shared.
    secret_ = outside_.addFile("secret.mp4", 65536);
    outside_.addDirectory("season");
    outside_.addFile("season/clip.mp4", 65536);
    removeResource(outside_.resourceId());
    threads_ = std::make_unique<test::SessionThreads>();
    setDeletable(1);
  }
  void TearDown() override {
    threads_.reset();
    setDeletable(0);
  }

  std::unique_ptr<test::TestHeadset> session(const std::string& guid) {
    auto headset = std::make_unique<test::TestHeadset>(listener_);
    headset->hello(guid);
    EXPECT_TRUE(headset->readFrame(kWaitMs));  // the catalogue
    return headset;
  }

  test::SharedFolder outside_;
  test::SharedFolder folder_;
  test::SessionListener listener_;
  std::unique_ptr<test::SessionThreads> threads_;
  int32_t secret_ = 0;
};

// A listed file, and what replaces a component of its path.
struct LinkCase {
  const char* name;
  const char* listed;    // the listed file, below the shared folder
  const char* replaced;  // the component made a link: the file, or a directory on its way
  const char* target;    // what the link points to, in the outside folder
  const char* outsideFile;  // the file outside that the listed path now leads to
};

const LinkCase kLinkCases[] = {
    {"file link", "clip.mp4", "clip.mp4", "secret.mp4", "secret.mp4"},
    {"directory link", "season/clip.mp4", "season", "season", "season/clip.mp4"},
};

TEST_F(SymlinkSessionTest, LinkedFileOrDirectoryIsNeitherStreamedNorDeleted) {
  int n = 0;
  for (const Resolver resolver : kResolvers) {
    for (const LinkCase& c : kLinkCases) {
      SCOPED_TRACE(std::string(c.name) + ", " + nameOf(resolver));
      ResolverScope scope(resolver);
      const std::string prefix = "case" + std::to_string(n++) + "-";
      const std::string listed = prefix + c.listed;
      if (std::string(c.listed).find('/') != std::string::npos) {
        folder_.addDirectory(prefix + "season");
      }
      const int32_t id = folder_.addFile(listed, 65536);
      swapForLink(outside_.pathOf(c.target), folder_.pathOf(prefix + c.replaced));

      auto headset = session("linker-" + std::to_string(n));
      headset->send(test::openFileRequest(7, id, 1));
      const std::optional<test::FileData> data = headset->readFileData(kWaitMs);
      ASSERT_TRUE(data);
      EXPECT_EQ(data->transferId, 7u);
      EXPECT_EQ(data->count, 0) << "the open-failure message";
      EXPECT_TRUE(headset->quietFor(300));

      headset->send(test::deleteFilesRequest({id}));
      headset->send(test::openFileRequest(8, id, 0));  // answered after the delete was done
      ASSERT_TRUE(headset->readFileData(kWaitMs));
      EXPECT_TRUE(exists(outside_.pathOf(c.outsideFile)));
    }
  }
}

TEST_F(SymlinkSessionTest, RealFilesBelowTheShareStillStreamAndDelete) {
  for (const Resolver resolver : kResolvers) {
    SCOPED_TRACE(nameOf(resolver));
    ResolverScope scope(resolver);
    const std::string dir = resolver == Resolver::Kernel ? "k" : "w";
    folder_.addDirectory(dir);
    folder_.addDirectory(dir + "/deeper");
    const int32_t id = folder_.addFile(dir + "/deeper/film.mkv", 4096);
    auto headset = session("plain-" + dir);
    headset->send(test::openFileRequest(1, id, 0));
    const std::optional<test::FileData> data = headset->readFileData(kWaitMs);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->count, 4096);
    EXPECT_TRUE(test::matchesPattern(data->bytes, 0));
    headset->send(test::deleteFilesRequest({id}));
    ASSERT_TRUE(test::waitUntil([&] { return !exists(folder_.pathOf(dir + "/deeper/film.mkv")); },
                                kWaitMs));
    EXPECT_TRUE(exists(folder_.pathOf(dir + "/deeper")));
  }
}

}  // namespace
}  // namespace pontabo
