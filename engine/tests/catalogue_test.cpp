// Catalogue passes over the real registry and real trees: the message, the cached blocks,
// deleted paths, the write-back after a refresh during a pass, publication and device flags.
// No sockets: the media extensions are installed the way initEngine installs them.

#include <gtest/gtest.h>
#include <unistd.h>

#include "catalogue.h"
#include "catalogue_decoder.h"
#include "engine.h"
#include "listed_files.h"
#include "media_extensions.h"
#include "temp_tree.h"

namespace pontabo {
namespace {

using test::DecodedCatalogue;
using test::TempTree;

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* list = new std::vector<std::string>(mediaExtensionsInBuildOrder());
    sortByteWise(*list);
    mediaExtensions.store(list, std::memory_order_release);
  }

  static DecodedCatalogue published() {
    std::vector<uint8_t> frame;
    {
      MutexLock lock(catalogueMutex);
      frame = *catalogueFrame;
    }
    DecodedCatalogue c = test::decodeCatalogue(frame);
    EXPECT_TRUE(c.exact) << "catalogue frame is not well formed";
    EXPECT_EQ(c.magic, 0x056EE617u);
    EXPECT_EQ(c.length, static_cast<int32_t>(frame.size()) - 8);
    EXPECT_EQ(c.type, 0x4F7152BDu);
    EXPECT_EQ(c.version, 0x00100001);
    return c;
  }

  static std::vector<uint8_t> registryBlock(uint32_t id) {
    MutexLock lock(resourcesMutex);
    for (const FileFolderResource& r : *folderResources) {
      if (r.id == id) return r.cachedBlock.bytes();
    }
    return {};
  }

  static bool stale() {
    MutexLock lock(resourcesMutex);
    return !catalogueUpToDate;
  }

  static std::vector<Device*> makeDevices(int n) {
    std::vector<Device*> made;
    MutexLock lock(devicesMutex);
    for (int i = 0; i < n; ++i) {
      auto* device = new Device();
      device->guid = "guid-" + std::to_string(i);
      device->needsCatalogue = 0;
      device->banned = i == 0 ? 1 : 0;
      devices->push_back(device);
      made.push_back(device);
    }
    return made;
  }

  static std::vector<int32_t> flags(const std::vector<Device*>& made) {
    std::vector<int32_t> out;
    MutexLock lock(devicesMutex);
    for (Device* d : made) {
      out.push_back(d->needsCatalogue);
      d->needsCatalogue = 0;
    }
    return out;
  }

  static std::vector<std::string> names(const std::vector<test::DecodedNode>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(n.name);
    std::sort(out.begin() + (out.empty() ? 0 : 1), out.end());
    return out;
  }
};

// The whole frame for a tiny tree, one URL and one server, from the message layout: every
// fixed byte written out, only the temporary path and the status-change times (which no call
// can set) spliced in.
TEST_F(CatalogueTest, FrameOfATinyTreeIsPinnedByteForByte) {
  TempTree tree;
  tree.dir("f");
  tree.file("f/a.mp4", 3);
  tree.times("f/a.mp4", 1000000000, 1234567890);
  tree.times("f", 1000000001, 1234567891);
  addFolderResource(tree.path("f"));
  addUrlResource("http://a");
  addMediaServer(4, "nas", "http://nas", 80, "", "u", "p");
  ASSERT_TRUE(runCataloguePass());

  using Bytes = std::vector<uint8_t>;
  const auto text = [](const std::string& t) {
    Bytes out(8, 0);
    const uint64_t n = t.size();
    for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
    out.insert(out.end(), t.begin(), t.end());
    return out;
  };
  const auto i64 = [](int64_t v) {
    Bytes out(8);
    for (int i = 0; i < 8; ++i) {
      out[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
    }
    return out;
  };
  const std::string dir = tree.path("f");
  const std::string file = tree.path("f/a.mp4");
  const std::vector<Bytes> parts = {
      {0x17, 0xE6, 0x6E, 0x05, 0x00, 0x00, 0x00, 0x00},  // magic, length (below)
      {0xBD, 0x52, 0x71, 0x4F, 0x01, 0x00, 0x10, 0x00},  // Catalogue, version
      {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00},  // 1, 1, 1
      {0x02, 0x00, 0x00, 0x00},  // nodeCount
      // The folder: path id 1, path, name "f", no extension.
      {0x01, 0x00, 0x00, 0x00}, text(dir), {0x01, 0, 0, 0, 0, 0, 0, 0, 'f'}, Bytes(8, 0),
      {0x01, 0xCA, 0x9A, 0x3B, 0x00, 0x00, 0x00, 0x00},  // atime 1000000001
      i64(test::statOf(dir).st_ctim.tv_sec),
      {0xD3, 0x02, 0x96, 0x49, 0x00, 0x00, 0x00, 0x00},  // mtime 1234567891
      {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // size: its one media file
      {0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},  // directory, no parent
      {0x01, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x00, 0x00, 0x00},  // children: id 2
      // The file: path id 2, path, name, extension "mp4".
      {0x02, 0x00, 0x00, 0x00}, text(file),
      {0x05, 0, 0, 0, 0, 0, 0, 0, 'a', '.', 'm', 'p', '4'},
      {0x03, 0, 0, 0, 0, 0, 0, 0, 'm', 'p', '4'},
      {0x00, 0xCA, 0x9A, 0x3B, 0x00, 0x00, 0x00, 0x00},  // atime 1000000000
      i64(test::statOf(file).st_ctim.tv_sec),
      {0xD2, 0x02, 0x96, 0x49, 0x00, 0x00, 0x00, 0x00},  // mtime 1234567890
      {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // size
      {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00},  // file, parent id 1
      Bytes(8, 0),                                         // no children
      // The URL, then the server: protocol 4, name, url, domain, port 80, user, password.
      {0x08, 0, 0, 0, 0, 0, 0, 0, 'h', 't', 't', 'p', ':', '/', '/', 'a'},
      {0x04, 0x00, 0x00, 0x00},
      {0x03, 0, 0, 0, 0, 0, 0, 0, 'n', 'a', 's'},
      {0x0A, 0, 0, 0, 0, 0, 0, 0, 'h', 't', 't', 'p', ':', '/', '/', 'n', 'a', 's'},
      Bytes(8, 0),
      {0x50, 0x00, 0x00, 0x00},
      {0x01, 0, 0, 0, 0, 0, 0, 0, 'u'},
      {0x01, 0, 0, 0, 0, 0, 0, 0, 'p'},
  };
  Bytes expected;
  for (const Bytes& part : parts) expected.insert(expected.end(), part.begin(), part.end());
  const auto length = static_cast<uint32_t>(expected.size() - 8);
  for (size_t i = 0; i < 4; ++i) expected[4 + i] = static_cast<uint8_t>(length >> (8 * i));

  MutexLock lock(catalogueMutex);
  EXPECT_EQ(*catalogueFrame, expected);
}

TEST_F(CatalogueTest, MessageListsFoldersUrlsAndServersInRegistryOrder) {
  TempTree tree;
  tree.dir("f");
  tree.file("f/a.mp4", 11);
  tree.file("one.mkv", 22);
  const uint32_t folder = addFolderResource(tree.path("f"));
  const uint32_t missing = addFolderResource(tree.path("gone"));
  addUrlResource("http://b.example/v.mp4");
  const uint32_t server = addMediaServer(2, "ftp box", "ftp://10.0.0.9", 21, "UTF-8", "me", "pw");
  addUrlResource(std::string(20000, 'u'));
  addMediaServer(1, "nas", "smb://nas", 445, "WORKGROUP", "", "");
  const uint32_t single = addFolderResource(tree.path("one.mkv"));

  ASSERT_TRUE(runCataloguePass());
  EXPECT_FALSE(stale());
  EXPECT_FALSE(runCataloguePass()) << "an up-to-date catalogue is not rebuilt";
  const DecodedCatalogue c = published();
  ASSERT_EQ(c.folders.size(), 3u);
  EXPECT_EQ(names(c.folders[0]), (std::vector<std::string>{"f", "a.mp4"}));
  EXPECT_TRUE(c.folders[1].empty());
  ASSERT_EQ(c.folders[2].size(), 1u);
  EXPECT_EQ(c.folders[2][0].name, "one.mkv");
  EXPECT_EQ(c.urls, (std::vector<std::string>{"http://b.example/v.mp4", std::string(16384, 'u')}));
  ASSERT_EQ(c.servers.size(), 2u);
  const test::DecodedServer& ftp = c.servers[0];
  EXPECT_EQ(ftp.protocol, 2);
  EXPECT_EQ(ftp.name, "ftp box");
  EXPECT_EQ(ftp.url, "ftp://10.0.0.9");
  EXPECT_EQ(ftp.domain, "UTF-8");
  EXPECT_EQ(ftp.port, 21);
  EXPECT_EQ(ftp.user, "me");
  EXPECT_EQ(ftp.password, "pw");
  EXPECT_EQ(c.servers[1].protocol, 1);
  EXPECT_EQ(c.servers[1].port, 445);
  EXPECT_EQ(c.servers[1].domain, "WORKGROUP");

  // Listed files: files only, each with the resource that lists it.
  EXPECT_EQ(listedFileResource(c.folders[0][1].pathId), folder);
  EXPECT_EQ(listedFileResource(c.folders[2][0].pathId), single);
  EXPECT_EQ(listedFileResource(c.folders[0][0].pathId), std::nullopt);
  // Cached in the registry; the missing folder's empty block too (nodeCount 0).
  EXPECT_EQ(registryBlock(missing), std::vector<uint8_t>(4, 0));
  EXPECT_FALSE(registryBlock(folder).empty());

  // Removing the folder removes its files from the listed set at the next pass.
  removeResource(folder);
  modifyMediaServer(server, 3, "sftp", "sftp://h", 22, "", "u", "p");
  ASSERT_TRUE(runCataloguePass());
  const DecodedCatalogue after = published();
  EXPECT_EQ(after.folders.size(), 2u);
  EXPECT_EQ(after.servers[0].protocol, 3);
  EXPECT_EQ(listedFileResource(c.folders[0][1].pathId), std::nullopt);
  EXPECT_EQ(listedFileResource(c.folders[2][0].pathId), single);
}

TEST_F(CatalogueTest, CachedBlocksAreReusedUntilRefreshed) {
  TempTree tree;
  tree.file("1.mp4", 1);
  const uint32_t id = addFolderResource(tree.root());
  ASSERT_TRUE(runCataloguePass());
  const std::vector<uint8_t> block = registryBlock(id);
  EXPECT_EQ(published().folders[0].size(), 2u);

  // A new file on disk is not seen while the block is cached...
  tree.file("2.mp4", 2);
  addUrlResource("http://x");
  ASSERT_TRUE(runCataloguePass());
  EXPECT_EQ(published().folders[0].size(), 2u);
  EXPECT_EQ(registryBlock(id), block);
  // ...but after a refresh, and after a re-add of the same path.
  refreshFolderResource(id);
  ASSERT_TRUE(runCataloguePass());
  const DecodedCatalogue refreshed = published();
  EXPECT_EQ(refreshed.folders[0].size(), 3u);
  EXPECT_EQ(listedFileResource(refreshed.folders[0][2].pathId), id)
      << "files of a rebuilt block are listed";
  tree.file("3.mp4", 3);
  EXPECT_EQ(addFolderResource(tree.root()), id);
  ASSERT_TRUE(runCataloguePass());
  EXPECT_EQ(published().folders[0].size(), 4u);
  // Blocks that come from the cache keep their files listed.
  addUrlResource("http://y");
  ASSERT_TRUE(runCataloguePass());
  const DecodedCatalogue cached = published();
  for (const auto& node : cached.folders[0]) {
    if (node.isDir == 0) {
      EXPECT_EQ(listedFileResource(node.pathId), id) << node.path;
    }
  }
}

TEST_F(CatalogueTest, DeletedPathEmptiesOnlyTheFolderItLiesBelow) {
  TempTree tree;
  tree.dir("A");
  tree.file("A/keep.mp4", 1);
  tree.file("A/del.mp4", 2);
  tree.dir("B");
  tree.file("B/b.mp4", 3);
  const uint32_t a = addFolderResource(tree.path("A"));
  const uint32_t b = addFolderResource(tree.path("B"));
  ASSERT_TRUE(runCataloguePass());
  const std::vector<uint8_t> blockB = registryBlock(b);

  // As a delete request does: the file goes, its path is noted, the catalogue is stale.
  ASSERT_EQ(::unlink(tree.path("A/del.mp4").c_str()), 0);
  tree.file("B/new.mp4", 4);  // not seen: B is not rescanned
  {
    MutexLock lock(resourcesMutex);
    deletedPaths->push_back(tree.path("A/del.mp4"));
    catalogueUpToDate = false;
  }
  ASSERT_TRUE(runCataloguePass());
  const DecodedCatalogue c = published();
  EXPECT_EQ(names(c.folders[0]), (std::vector<std::string>{"A", "keep.mp4"}));
  EXPECT_EQ(names(c.folders[1]), (std::vector<std::string>{"B", "b.mp4"}));
  EXPECT_EQ(registryBlock(b), blockB);
  EXPECT_NE(registryBlock(a).size(), 0u);
  MutexLock lock(resourcesMutex);
  EXPECT_TRUE(deletedPaths->empty()) << "the pass takes the deleted paths over";
}

// A refresh or re-add that empties a block while a pass scans the older copy must lead to
// a rescan: the write-back leaves the emptied block alone and the next pass scans again.
TEST_F(CatalogueTest, BlockEmptiedDuringAPassIsScannedAgain) {
  struct Case {
    const char* name;
    void (*reset)(uint32_t id, const std::string& path);
  };
  const Case cases[] = {
      {"refresh", [](uint32_t id, const std::string&) { refreshFolderResource(id); }},
      {"re-add", [](uint32_t, const std::string& path) { addFolderResource(path); }},
      {"none", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.file("old.mp4", 1);
    const uint32_t id = addFolderResource(tree.root());
    std::optional<CatalogueSnapshot> snapshot = takeCatalogueSnapshot();
    ASSERT_TRUE(snapshot.has_value());
    buildFolderBlocks(*snapshot, *mediaExtensions.load());
    // The folder changes on disk and the user refreshes while the pass is between its scan
    // and its write-back.
    tree.file("new.mp4", 2);
    if (c.reset != nullptr) c.reset(id, tree.root());
    writeBackFolderBlocks(*snapshot);
    if (c.reset == nullptr) {
      EXPECT_FALSE(registryBlock(id).empty());
      EXPECT_FALSE(stale());
      removeResource(id);
      runCataloguePass();
      continue;
    }
    EXPECT_TRUE(registryBlock(id).empty());
    EXPECT_TRUE(stale());
    ASSERT_TRUE(runCataloguePass());
    EXPECT_EQ(published().folders.back().size(), 3u) << "the next pass sees the new file";
    EXPECT_FALSE(registryBlock(id).empty());
    removeResource(id);
    runCataloguePass();
  }
}

// Every device (banned and disconnected ones too) is flagged whenever the new catalogue is
// not byte for byte the published one, also when an edit keeps its length; a rebuild that
// changes nothing flags nobody.
TEST_F(CatalogueTest, DevicesAreFlaggedWhenTheCatalogueBytesChange) {
  struct Shared {
    TempTree tree;
    uint32_t folder = 0;
    uint32_t url = 0;
    uint32_t server = 0;
  } shared;
  shared.tree.file("clip.mp4", 5);
  shared.folder = addFolderResource(shared.tree.root());
  shared.url = addUrlResource("http://host/aaaa.mkv");
  shared.server = addMediaServer(2, "box", "ftp://10.0.0.9", 21, "UTF-8", "me", "pw");
  const std::vector<Device*> made = makeDevices(2);  // the first one banned, both disconnected
  ASSERT_TRUE(runCataloguePass());
  EXPECT_EQ(flags(made), (std::vector<int32_t>{1, 1})) << "the first catalogue flags everyone";

  enum class Length { Same, Other };
  const struct {
    const char* name;
    void (*change)(const Shared& s);
    bool flagged;
    Length length;
  } cases[] = {
      {"rebuilt without a change",
       [](const Shared&) {
         MutexLock lock(resourcesMutex);
         catalogueUpToDate = false;
       },
       false, Length::Same},
      {"URL changed to one of the same length",
       [](const Shared& s) { modifyUrlResource(s.url, "http://host/bbbb.mkv"); }, true,
       Length::Same},
      {"server port 21 changed to 22",
       [](const Shared& s) {
         modifyMediaServer(s.server, 2, "box", "ftp://10.0.0.9", 22, "UTF-8", "me", "pw");
       },
       true, Length::Same},
      {"file renamed to a name of the same length, folder refreshed",
       [](const Shared& s) {
         ASSERT_EQ(::rename(s.tree.path("clip.mp4").c_str(), s.tree.path("clap.mp4").c_str()), 0);
         refreshFolderResource(s.folder);
       },
       true, Length::Same},
      {"URL changed to a longer one",
       [](const Shared& s) { modifyUrlResource(s.url, "http://host/bbbbb.mkv"); }, true,
       Length::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t before = 0;
    {
      MutexLock lock(catalogueMutex);
      before = catalogueFrame->size();
    }
    c.change(shared);
    ASSERT_TRUE(runCataloguePass());
    EXPECT_EQ(flags(made), (std::vector<int32_t>(2, c.flagged ? 1 : 0)));
    MutexLock lock(catalogueMutex);
    EXPECT_EQ(catalogueFrame->size() == before, c.length == Length::Same);
  }

  // Refreshed with nothing changed on disk. A scan reads the folder's times before it lists
  // the folder, which moves the access time the catalogue carries: the first refresh after
  // the rename takes that in, the one after it finds nothing new.
  refreshFolderResource(shared.folder);
  ASSERT_TRUE(runCataloguePass());
  flags(made);
  refreshFolderResource(shared.folder);
  ASSERT_TRUE(runCataloguePass());
  EXPECT_EQ(flags(made), (std::vector<int32_t>{0, 0}));

  const DecodedCatalogue c = published();
  EXPECT_EQ(c.urls, std::vector<std::string>{"http://host/bbbbb.mkv"});
  ASSERT_EQ(c.servers.size(), 1u);
  EXPECT_EQ(c.servers[0].port, 22);
  ASSERT_EQ(c.folders[0].size(), 2u);
  EXPECT_EQ(c.folders[0][1].name, "clap.mp4");
}

}  // namespace
}  // namespace pontabo
