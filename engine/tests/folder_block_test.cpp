// Folder blocks built from real trees made in /tmp, decoded field by field.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "catalogue_decoder.h"
#include "folder_block.h"
#include "media_extensions.h"
#include "path_ids.h"
#include "support/isolation.h"
#include "temp_tree.h"
#include "scan_breadth_first.h"
#include "tree_node.h"

namespace pontabo {
namespace {

using test::DecodedNode;
using test::TempTree;

// Gives the folder tests a sorted list without initEngine(), so they need no sockets or private
// namespaces. The list is built on the first call and shared from then on.
const std::vector<std::string>& extensions() {
  static const std::vector<std::string> sorted = [] {
    auto list = mediaExtensionsInBuildOrder();
    sortByteWise(list);
    return list;
  }();
  return sorted;
}

// Builds and decodes in one step. A malformed block is only recorded as a failure and the nodes
// are still returned, so callers assert the node count before they index.
std::vector<DecodedNode> blockOf(const std::string& path, std::vector<uint32_t>* fileIds = nullptr) {
  const v4MemWrite block = buildFolderBlock(path, extensions(), fileIds);
  bool exact = false;
  auto nodes = test::decodeFolderBlock(block.bytes(), &exact);
  EXPECT_TRUE(exact) << "block of " << path << " is not one well-formed block";
  return nodes;
}

// Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole text comes back. A path
// that ends in a slash gives an empty name.
std::string lastComponent(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Compares whole seconds with a stat made after the build. That suits files, whose times a scan
// leaves alone; a directory's access time may have moved because the scan read it.
void expectStatTimes(const DecodedNode& node, const std::string& path) {
  const struct stat st = test::statOf(path);
  EXPECT_EQ(node.atime, st.st_atim.tv_sec) << path;
  EXPECT_EQ(node.ctime, st.st_ctim.tv_sec) << path;
  EXPECT_EQ(node.mtime, st.st_mtim.tv_sec) << path;
}

// The structure every block has, whatever the tree: the root first with parent -1, every
// other node after its parent and listed among its children (up to 2048), breadth-first,
// directory sizes the sum of the files below, ids and cached sizes matching.
void expectWellFormed(const std::vector<DecodedNode>& nodes) {
  std::map<uint32_t, size_t> index;
  std::map<uint32_t, int> depth;
  int lastDepth = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const DecodedNode& n = nodes[i];
    SCOPED_TRACE(n.path);
    // emplace inserts nothing when the key exists, so a repeated id is reported here, and index
    // keeps the position of its first record.
    EXPECT_TRUE(index.emplace(n.pathId, i).second) << "duplicate path id";
    // The id table is checked in both directions. The cached size is checked for directories too,
    // where it has to equal the total, so this must run before anything changes those paths'
    // cached sizes.
    EXPECT_EQ(getPathById(n.pathId), n.path);
    EXPECT_EQ(getPathId(n.path), n.pathId);
    EXPECT_EQ(getCachedFileSize(n.path), n.size);
    if (i == 0) {
      EXPECT_EQ(n.parentPathId, -1);
      depth[n.pathId] = 0;
      continue;
    }
    // index holds only the nodes already visited, so finding the parent proves that its record
    // came earlier. A second node with parent -1 would be looked up as 0xFFFFFFFF and reported
    // here as well.
    ASSERT_TRUE(index.count(static_cast<uint32_t>(n.parentPathId))) << "parent not before child";
    const DecodedNode& parent = nodes[index[static_cast<uint32_t>(n.parentPathId)]];
    EXPECT_EQ(parent.isDir, 1);
    // Holds for a root registered with a trailing slash too, whose children have a double slash.
    // It does not hold for names with a backslash or a trailing colon, which splitPath shortens.
    EXPECT_EQ(n.path, parent.path + "/" + n.name);
    depth[n.pathId] = depth[parent.pathId] + 1;
    // Breadth-first order means that depth never drops from one record to the next; one decrease
    // is enough to show a violation.
    EXPECT_GE(depth[n.pathId], lastDepth) << "not breadth-first";
    lastDepth = depth[n.pathId];
  }
  for (const DecodedNode& n : nodes) {
    if (n.isDir == 0) {
      EXPECT_TRUE(n.children.empty());
      continue;
    }
    // The expected child list is rebuilt from the parent ids in record order, so the comparison
    // checks the order of the children as well as the set. Adding up direct children is enough for
    // the size, because a child directory's own size is already a total.
    std::vector<uint32_t> kids;
    int64_t sum = 0;
    for (const DecodedNode& m : nodes) {
      if (m.parentPathId == static_cast<int32_t>(n.pathId)) {
        kids.push_back(m.pathId);
        sum += m.size;
      }
    }
    // Cut only after the sum is complete: children past the 2048th are missing from the list but
    // still count towards the size.
    kids.resize(std::min<size_t>(kids.size(), 2048));
    EXPECT_EQ(n.children, kids) << n.path;
    EXPECT_EQ(n.size, sum) << n.path;
    EXPECT_FALSE(kids.empty()) << "a directory without media is listed: " << n.path;
  }
}

TEST(FolderBlockTest, FolderWithOneMediaFileAndNoise) {
  TempTree tree;
  tree.dir("Movies");
  tree.file("Movies/a.MP4", 1234);
  tree.file("Movies/b.txt", 99);
  tree.dir("Movies/empty");
  // Times are set after all entries exist, and the folder's last, because creating an entry in a
  // folder moves the folder's modification time.
  tree.times("Movies/a.MP4", 1000000, 2000000);
  tree.times("Movies", 3000000, 4000000);
  const std::string root = tree.path("Movies");
  std::vector<uint32_t> fileIds;
  const auto nodes = blockOf(root, &fileIds);
  ASSERT_EQ(nodes.size(), 2u);

  const DecodedNode& folder = nodes[0];
  EXPECT_EQ(folder.path, root);
  EXPECT_EQ(folder.name, "Movies");
  EXPECT_EQ(folder.ext, "");
  EXPECT_EQ(folder.isDir, 1);
  // Only the media file counts: the 99 bytes of b.txt are left out, so the total is 1234 and not
  // 1333.
  EXPECT_EQ(folder.size, 1234);
  EXPECT_EQ(folder.parentPathId, -1);
  EXPECT_EQ(folder.children, std::vector<uint32_t>{nodes[1].pathId});
  EXPECT_EQ(folder.atime, 3000000);
  EXPECT_EQ(folder.mtime, 4000000);  // (reading the folder moves its access time on)
  // A change time cannot be set to a chosen value, so it is compared with what stat reports.
  EXPECT_EQ(folder.ctime, test::statOf(root).st_ctim.tv_sec);

  const DecodedNode& file = nodes[1];
  EXPECT_EQ(file.path, root + "/a.MP4");
  EXPECT_EQ(file.name, "a.MP4");
  // The extension is lowered while the name keeps its case, so "a.MP4" matches the lower-case list
  // and is still shown as it is on disk.
  EXPECT_EQ(file.ext, "mp4");
  EXPECT_EQ(file.isDir, 0);
  EXPECT_EQ(file.size, 1234);
  EXPECT_EQ(file.parentPathId, static_cast<int32_t>(folder.pathId));
  EXPECT_TRUE(file.children.empty());
  EXPECT_EQ(file.atime, 1000000);
  EXPECT_EQ(file.mtime, 2000000);
  expectStatTimes(file, file.path);

  EXPECT_EQ(fileIds, std::vector<uint32_t>{file.pathId});
  expectWellFormed(nodes);
}

TEST(FolderBlockTest, TrailingSlashKeepsTheRegisteredPath) {
  TempTree tree;
  tree.dir("Movies");
  tree.file("Movies/x.mkv", 5);
  // The registered text is kept as the root's path, slash included, and only the name drops it.
  // Children are joined with another "/", which gives "Movies//x.mkv".
  const std::string root = tree.path("Movies") + "/";
  const auto nodes = blockOf(root);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].path, root);
  EXPECT_EQ(nodes[0].name, "Movies");
  EXPECT_EQ(nodes[1].path, tree.path("Movies") + "//x.mkv");
}

TEST(FolderBlockTest, OnlyNamesWithAMediaExtensionAreMedia) {
  TempTree tree;
  // What counts is the text after the last dot, and that dot may not be the first character: "mp4"
  // has none, ".mkv" only a leading one, "clip." nothing after it, and "x.mp4.part" ends in
  // "part". ".hidden.mkv" passes thanks to its second dot.
  for (const char* name : {"mp4", ".mkv", "clip.", "notes.txt", "noext", ".hidden.mkv", "v.Dvr-Ms",
                           "x.mp4.part", "y.ts"}) {
    tree.file(name, 3);
  }
  std::set<std::string> listed;
  const auto nodes = blockOf(tree.root());
  for (size_t i = 1; i < nodes.size(); ++i) listed.insert(nodes[i].name + "|" + nodes[i].ext);
  EXPECT_EQ(listed, (std::set<std::string>{".hidden.mkv|mkv", "v.Dvr-Ms|dvr-ms", "y.ts|ts"}));
  expectWellFormed(nodes);
}

TEST(FolderBlockTest, SharedSingleFilesAndMissingPaths) {
  TempTree tree;
  tree.file("clip.MKV", 777);
  tree.file("notes.txt", 10);
  tree.dir("nothing");
  tree.dir("nothing/deeper");
  // The only file is two levels down and is not media, so pruning has to take "deeper", then
  // "nothing", the shared root itself.
  tree.file("nothing/deeper/readme.md", 1);

  const auto clip = blockOf(tree.path("clip.MKV"));
  // A shared file is the root of its own block: one record with parent -1 and no children.
  ASSERT_EQ(clip.size(), 1u);
  EXPECT_EQ(clip[0].path, tree.path("clip.MKV"));
  EXPECT_EQ(clip[0].name, "clip.MKV");
  EXPECT_EQ(clip[0].ext, "mkv");
  EXPECT_EQ(clip[0].isDir, 0);
  EXPECT_EQ(clip[0].parentPathId, -1);
  EXPECT_EQ(clip[0].size, 777);
  EXPECT_TRUE(clip[0].children.empty());
  expectStatTimes(clip[0], tree.path("clip.MKV"));

  for (const std::string& path : {tree.path("notes.txt"), tree.path("nothing"),
                                  tree.path("missing"), tree.path("missing/")}) {
    SCOPED_TRACE(path);
    const v4MemWrite block = buildFolderBlock(path, extensions(), nullptr);
    // Four zero bytes are the 32-bit node count. A path that is missing and one without media give
    // the same empty block.
    EXPECT_EQ(block.bytes(), std::vector<uint8_t>(4, 0));  // nodeCount 0 and nothing else
  }
}

TEST(FolderBlockTest, ManyFilesInOneDirectoryCapTheChildListOnly) {
  TempTree tree;
  tree.dir("big");
  for (int i = 0; i < 3000; ++i) tree.file("big/f" + std::to_string(i) + ".mp4", 1);
  const auto nodes = blockOf(tree.path("big"));
  // The root and 3000 files all have records. The 952 files beyond the cap can be tied to the
  // folder only through their parent id, which the loop below checks.
  ASSERT_EQ(nodes.size(), 3001u);
  EXPECT_EQ(nodes[0].children.size(), 2048u);
  EXPECT_EQ(nodes[0].size, 3000);
  for (size_t i = 1; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i].parentPathId, static_cast<int32_t>(nodes[0].pathId));
  }
  // With a single directory the children directly follow the root, so child i is record i + 1.
  for (size_t i = 0; i < 2048; ++i) EXPECT_EQ(nodes[0].children[i], nodes[i + 1].pathId);
  expectWellFormed(nodes);
}

TEST(FolderBlockTest, NestedTreeIsBreadthFirstAndPruned) {
  TempTree tree;
  tree.dir("r");
  tree.dir("r/a");
  tree.dir("r/a/b");
  tree.dir("r/a/b/c");
  tree.file("r/a/b/c/deep.webm", 40);
  tree.dir("r/a/dry");
  tree.dir("r/a/dry/drier");
  tree.file("r/a/dry/drier/x.txt", 1);
  tree.file("r/top.avi", 2);
  tree.dir("r/.hidden");
  tree.file("r/.hidden/h.mov", 300);
  tree.file("r/a/mid.srt", 5);
  const auto nodes = blockOf(tree.path("r"));
  std::set<std::string> names;
  for (const DecodedNode& n : nodes) names.insert(n.name);
  // "dry" and "drier" hold only a text file and are gone, while "a" and "b" stay because media
  // lies further down. A leading dot does not hide a directory from the scan.
  EXPECT_EQ(names, (std::set<std::string>{"r", "a", "b", "c", "deep.webm", "top.avi", ".hidden",
                                          "h.mov", "mid.srt"}));
  // The root's total is 347 and covers every level, from top.avi's 2 bytes to the 40 of deep.webm
  // four directories down.
  EXPECT_EQ(nodes[0].size, 40 + 2 + 300 + 5);
  expectWellFormed(nodes);
}

TEST(FolderBlockTest, SymbolicLinksBelowTheRootAreNotFollowed) {
  TempTree tree;
  tree.dir("shared");
  tree.dir("shared/real");
  tree.file("shared/real/x.mp4", 8);
  tree.dir("elsewhere");
  tree.file("elsewhere/y.mp4", 9);
  tree.link(tree.path("elsewhere"), "shared/linkdir");
  tree.link(tree.path("elsewhere/y.mp4"), "shared/link.mp4");
  tree.link(tree.path("shared"), "rootlink");

  const auto nodes = blockOf(tree.path("shared"));
  // The folder, "real" and x.mp4 are left: both links are dropped, although one of them has a
  // media name and points to a real media file.
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[1].name, "real");
  EXPECT_EQ(nodes[2].name, "x.mp4");

  // A shared path that is itself a link is followed.
  const auto viaLink = blockOf(tree.path("rootlink"));
  ASSERT_EQ(viaLink.size(), 3u);
  // Paths go through the link's own name, not through its target, so the same file gets a
  // different path, and with it a different id, when it is shared both ways.
  EXPECT_EQ(viaLink[2].path, tree.path("rootlink") + "/real/x.mp4");
}

TEST(FolderBlockTest, PathIdsAreStableAcrossRebuilds) {
  TempTree tree;
  tree.dir("d");
  tree.file("d/1.mp4", 1);
  tree.dir("d/sub");
  tree.file("d/sub/2.mkv", 2);
  const auto first = blockOf(tree.root());
  const auto second = blockOf(tree.root());
  // The temporary root, "d", "d/1.mp4", "d/sub" and "d/sub/2.mkv".
  ASSERT_EQ(first.size(), 5u);
  ASSERT_EQ(second.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].pathId, second[i].pathId);
    EXPECT_EQ(first[i].path, second[i].path);
  }
  // A new file gets a new id; the others keep theirs.
  tree.file("d/3.mp4", 3);
  const auto third = blockOf(tree.root());
  ASSERT_EQ(third.size(), 6u);
  for (const DecodedNode& n : first) {
    EXPECT_EQ(getPathId(n.path), n.pathId);
  }
  // The paths were new in the first build, which numbered them in record order, so its last record
  // has the highest id of that build and any path added later must exceed it.
  EXPECT_GT(getPathId(tree.path("d/3.mp4")), first.back().pathId);
}

TEST(FolderBlockTest, InvalidUtf8NamesPassThroughUnchanged) {
  TempTree tree;
  // 0xff and 0xfe occur in no UTF-8 text, and 0xc3 opens a two-byte sequence that "(" cannot
  // complete. A step that validated or repaired the text would change this name.
  const std::string name = "bad\xff\xfe\xc3(.mp4";
  tree.file(name, 4);
  const auto nodes = blockOf(tree.root());
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[1].name, name);
  EXPECT_EQ(nodes[1].path, tree.path(name));
}

TEST(FolderBlockTest, UnreadableDirectoryIsSkipped) {
  TempTree tree;
  tree.dir("open");
  tree.file("open/y.mp4", 1);
  tree.dir("locked");
  tree.file("locked/x.mp4", 1);
  // The child below runs as another user and has to be able to enter the temporary root; otherwise
  // nothing at all would be listed and the locked directory would not be what is tested.
  ASSERT_EQ(::chmod(tree.root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(tree.path("locked").c_str(), 0), 0);
  // Permissions do not count for root (as which the tests normally run): read as nobody in
  // a child process.
  const int status = test::inChildProcess([&] {
    if (::geteuid() == 0) {
      // The group has to change first, because giving up user 0 also gives up the right to change
      // groups. Setting the real, effective and saved ids together leaves no way back to root.
      ASSERT_EQ(::setresgid(65534, 65534, 65534), 0);
      ASSERT_EQ(::setresuid(65534, 65534, 65534), 0);
    }
    const auto nodes = blockOf(tree.root());
    std::set<std::string> names;
    for (const DecodedNode& n : nodes) names.insert(n.name);
    EXPECT_EQ(names, (std::set<std::string>{lastComponent(tree.root()), "open", "y.mp4"}));
    // The locked directory's own root cannot be examined either.
    EXPECT_EQ(blockOf(tree.path("locked/x.mp4")).size(), 0u);
  });
  EXPECT_EQ(status, 0);
  ::chmod(tree.path("locked").c_str(), 0755);
}

TEST(TreeNodeTest, SplitPath) {
  struct Case {
    const char* path;
    const char* name;
    const char* ext;
  };
  // Trailing separators are dropped first, a colon counting as one, and the name starts after the
  // last slash or backslash: "a/b\c.ts::" becomes "a/b\c.ts" and then "c.ts". "///" leaves
  // nothing, which still succeeds with an empty name.
  const Case cases[] = {
      {"/a/b/Clip.MP4", "Clip.MP4", "mp4"}, {"/a/Movies/", "Movies", ""},
      {"C:\\v\\x.Mkv", "x.Mkv", "mkv"},     {"a/b\\c.ts::", "c.ts", "ts"},
      {".mp4", ".mp4", ""},                 {"clip.", "clip.", ""},
      {".hidden.mp4", ".hidden.mp4", "mp4"}, {"noext", "noext", ""},
      {"///", "", ""},                      {"/x/a.b.c", "a.b.c", "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Start values that no case expects, so an output that splitPath leaves untouched is noticed.
    std::string name = "?";
    std::string ext = "?";
    EXPECT_TRUE(splitPath(c.path, name, ext));
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(ext, c.ext);
  }
  std::string name = "kept";
  std::string ext = "kept";
  // Only an empty path is refused here, and then both outputs keep their former values.
  EXPECT_FALSE(splitPath("", name, ext));
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(ext, "kept");
  // Only A to Z are lowered. The bytes c3 84, an upper-case letter in UTF-8, must stay as they
  // are, since changing single bytes could break the encoding.
  EXPECT_EQ(toLowerAscii("AbZ\xc3\x84-09"), "abz\xc3\x84-09");
}

// The one-pass pruning gives what detaching every node without media and summing sizes
// recursively give, on a scanned tree.
TEST(TreeNodeTest, PruningMatchesTheRecursiveDefinitions) {
  TempTree tree;
  tree.dir("a");
  tree.dir("a/b");
  tree.dir("a/b/empty");
  tree.file("a/b/1.mp4", 10);
  tree.dir("a/c");
  tree.dir("a/c/d");
  tree.file("a/c/d/2.mkv", 20);
  tree.dir("a/e");
  tree.file("a/3.avi", 30);

  // The nodes of both scans live in this arena, and the lists hold only pointers to them, so it
  // has to outlive both.
  ScanArena arena;
  std::pmr::memory_resource* region = arena.region();
  auto scan = [&] {
    WorkList list{makeTreeNode(tree.path("a"), extensions(), arena)};
    // scanDirectory appends what it finds to the list being walked, so the size is read again on
    // each pass and the loop ends when no entry adds more. An iterator would not survive that
    // growth.
    for (size_t i = 0; i < list.size(); ++i) {
      scanDirectory(list[i], list, extensions(), arena, region);
    }
    return list;
  };
  WorkList reference = scan();
  // All nine entries, still unpruned: "a", "b", "empty", "1.mp4", "c", "d", "2.mkv", "e" and
  // "3.avi". Pruning then removes "empty" and "e", which leaves seven.
  ASSERT_EQ(reference.size(), 9u);
  std::vector<std::string> expected;
  for (size_t i = 0; i < reference.size(); ++i) {
    if (!hasMediaFile(*reference[i])) {
      detach(*reference[i]);
      continue;
    }
    expected.emplace_back(reference[i]->path);
  }
  // Besides returning 10 + 20 + 30, this call fills in the sizes that the loop below reads from
  // the reference nodes, so it has to come after the detaching and before that loop.
  EXPECT_EQ(computeTotalSize(*reference[0]), 60);

  // A second scan gives pruneWithoutMedia nodes of its own; the reference nodes have already been
  // altered by detach.
  WorkList pruned = scan();
  pruneWithoutMedia(pruned);
  ASSERT_EQ(pruned.size(), expected.size());
  for (size_t i = 0; i < pruned.size(); ++i) {
    EXPECT_EQ(pruned[i]->path, expected[i]);
    const TreeNode* ref = nullptr;
    // Searched by path because the reference list still contains the detached nodes, so positions
    // in the two lists do not match.
    for (const TreeNode* r : reference) {
      if (r->path == expected[i]) ref = r;
    }
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(pruned[i]->size, ref->size) << expected[i];
    ASSERT_EQ(pruned[i]->children.size(), ref->children.size()) << expected[i];
    for (size_t k = 0; k < ref->children.size(); ++k) {
      EXPECT_EQ(pruned[i]->children[k]->path, ref->children[k]->path);
    }
  }
}

}  // namespace
}  // namespace pontabo

namespace pontabo {
namespace {

// Wide levels are read by several threads; the order must be that of scanning the work
// list's directories one after the other.
TEST(ScanBreadthFirstTest, ThreadedScanKeepsTheSequentialOrder) {
  TempTree tree;
  // Sixty sibling directories make two wide levels, the "d" directories and then their "sub"
  // directories. Nine of these, for d = 0, 7 and so on up to 56, also hold an empty "dry", which
  // both lists keep because neither is pruned.
  for (int d = 0; d < 60; ++d) {
    const std::string dir = "d" + std::to_string(d);
    tree.dir(dir);
    tree.file(dir + "/f.mp4", static_cast<size_t>(d));
    tree.dir(dir + "/sub");
    for (int f = 0; f < 3; ++f) tree.file(dir + "/sub/" + std::to_string(f) + ".mkv", 1);
    if (d % 7 == 0) tree.dir(dir + "/sub/dry");
  }
  ScanArena arena;
  std::pmr::memory_resource* region = arena.region();
  WorkList sequential{makeTreeNode(tree.root(), extensions(), arena)};
  for (size_t i = 0; i < sequential.size(); ++i) {
    scanDirectory(sequential[i], sequential, extensions(), arena, region);
  }
  WorkList threaded{makeTreeNode(tree.root(), extensions(), arena)};
  scanBreadthFirst(threaded, extensions(), arena);
  ASSERT_EQ(threaded.size(), sequential.size());
  for (size_t i = 0; i < threaded.size(); ++i) {
    // Paths are compared position by position: new paths are numbered in record order, so a
    // different scan order would change ids as well as records.
    EXPECT_EQ(threaded[i]->path, sequential[i]->path);
    ASSERT_EQ(threaded[i]->children.size(), sequential[i]->children.size());
    for (size_t k = 0; k < threaded[i]->children.size(); ++k) {
      EXPECT_EQ(threaded[i]->children[k]->path, sequential[i]->children[k]->path);
    }
  }
  expectWellFormed(blockOf(tree.root()));
}

}  // namespace
}  // namespace pontabo

namespace pontabo {
namespace {

// The block as the plain recipe builds it: one thread, the work list scanned entry by entry,
// pruning and sizes by the recursive definitions, one getPathId per node in list order, and
// every field written through the archive.
std::vector<uint8_t> plainBlock(const std::string& path) {
  ScanArena arena;
  std::pmr::memory_resource* region = arena.region();
  WorkList list;
  // A path that cannot be examined gives no root node. The list then stays empty and only a count
  // of 0 is written.
  if (TreeNode* root = makeTreeNode(path, extensions(), arena)) list.push_back(root);
  for (size_t i = 0; i < list.size(); ++i) scanDirectory(list[i], list, extensions(), arena, region);
  WorkList kept;
  for (TreeNode* node : list) {
    if (hasMediaFile(*node)) {
      kept.push_back(node);
    } else {
      detach(*node);
    }
  }
  for (TreeNode* node : kept) {
    computeTotalSize(*node);
    // Ids are given to all nodes before the first record is written, because a directory's record
    // holds the ids of its children, which come later in the list. The order of the calls matters
    // too: it decides which new path gets which id.
    node->pathId = getPathId(node->path);
  }
  v4MemWrite arc;
  auto count = static_cast<uint32_t>(kept.size());
  arc.Serialize(count);
  for (TreeNode* node : kept) {
    uint32_t id = node->pathId;
    int64_t times[] = {node->atime, node->ctime, node->mtime, node->size};
    int32_t isDir = node->isDir;
    // The root has no parent node and is written as -1, which is why this field is signed while
    // ids are unsigned.
    int32_t parent = node->parent ? static_cast<int32_t>(node->parent->pathId) : -1;
    std::vector<uint32_t> children;
    // The list is handed over uncut. For "r/wide" that is 2140 ids, although the format holds at
    // most 2048 in a child list.
    for (const TreeNode* child : node->children) children.push_back(child->pathId);
    arc.Serialize(id);
    storeString(arc, node->path);
    storeString(arc, node->name);
    storeString(arc, node->ext);
    for (int64_t& t : times) arc.Serialize(t);
    arc.Serialize(isDir);
    arc.Serialize(parent);
    transferU32List(arc, children);
  }
  return arc.takeBytes();
}

// A tree wide enough for every scanning thread, with the entries that the format treats
// specially: a child list past 2048, deep chains, folders without media, links, a FIFO,
// names with '\', a trailing ':', invalid UTF-8, dots and upper-case extensions.
void makeTrickyTree(const TempTree& tree) {
  tree.dir("r");
  for (int d = 0; d < 40; ++d) {
    const std::string dir = "r/d" + std::to_string(d);
    tree.dir(dir);
    // A directory gets d % 4 subdirectories, so the width varies. Some end up with no media at all
    // and must be pruned: d4 has no subdirectories, and 4 is not a multiple of 3, so it has no
    // top.avi either.
    for (int s = 0; s < d % 4; ++s) {
      const std::string sub = dir + "/s" + std::to_string(s);
      tree.dir(sub);
      tree.file(sub + "/clip" + std::to_string(s) + (s % 2 ? ".MKV" : ".mp4"), static_cast<size_t>(10 + s));
      if (d % 5 == 0) tree.file(sub + "/notes.txt", 3);
    }
    if (d % 3 == 0) tree.file(dir + "/top.avi", static_cast<size_t>(d));
    if (d % 7 == 0) tree.dir(dir + "/empty");
  }
  tree.dir("r/wide");
  for (int i = 0; i < 3200; ++i) {
    if (i % 500 == 0) {
      tree.dir("r/wide/sub" + std::to_string(i));
      tree.file("r/wide/sub" + std::to_string(i) + "/x.ts", 1);
    }
    // Every third file is a .jpg and is ignored. That leaves 2133 of the 3200, and with the seven
    // subdirectories the folder has 2140 children, enough to pass the cap of 2048.
    tree.file("r/wide/f" + std::to_string(i) + (i % 3 ? ".webm" : ".jpg"), 1);
  }
  std::string deep = "r/deep";
  tree.dir(deep);
  // The path itself grows on each pass, so this makes a chain of thirty nested directories, and
  // "deep" names the innermost one afterwards.
  for (int i = 0; i < 30; ++i) tree.dir(deep += "/n");
  tree.file(deep + "/bottom.m2ts", 77);
  tree.dir("r/dry");
  tree.file("r/dry/a.txt", 1);
  tree.dir("r/dry/drier");
  // A directory whose name ends in a media extension must still be scanned as a directory, which
  // the file inside it shows.
  tree.dir("r/dir.mp4");
  tree.file("r/dir.mp4/inside.mov", 5);
  for (const char* name : {"a\\b.MP4", "trail.mkv:", "bad\xff\xfe.avi", ".hidden.mov", ".mkv", "mp4",
                           "clip.", "UPPER.SRT"}) {
    tree.file(std::string("r/") + name, 2);
  }
  tree.dir("elsewhere");
  tree.file("elsewhere/y.mp4", 9);
  tree.link(tree.path("elsewhere"), "r/linkdir");
  tree.link(tree.path("elsewhere/y.mp4"), "r/link.mp4");
  // A FIFO with a media name is neither a regular file nor a directory, so the name alone must not
  // decide how it is treated.
  ASSERT_EQ(::mkfifo(tree.path("r/pipe.mp4").c_str(), 0644), 0);
}

TEST(FolderBlockTest, ThreadedBuildGivesThePlainBuildsBytes) {
  TempTree tree;
  makeTrickyTree(tree);
  // Reading a new directory for the first time moves its access time, which every record
  // carries: read them all once, so that the builds below all see the same times.
  std::error_code error;
  // The empty body is enough: advancing the iterator is what reads each directory. The error_code
  // overloads report trouble without throwing, and links to directories are not followed.
  for (auto it = std::filesystem::recursive_directory_iterator(tree.path("r"), error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
  }
  std::vector<uint32_t> fileIds;
  // This build has to come before plainBlock, since the first to see a path decides its id and the
  // check on consecutive ids below is about this build.
  const v4MemWrite first = buildFolderBlock(tree.path("r"), extensions(), &fileIds);
  bool exact = false;
  const auto nodes = test::decodeFolderBlock(first.bytes(), &exact);
  ASSERT_TRUE(exact);
  ASSERT_GT(nodes.size(), 2200u);
  // (Not expectWellFormed: the names of "a\\b.MP4" and "trail.mkv:" are not their last
  // path components.)
  // Every path was new: ids were handed out in record order.
  for (size_t i = 1; i < nodes.size(); ++i) ASSERT_EQ(nodes[i].pathId, nodes[0].pathId + i);
  std::vector<uint32_t> expectedFileIds;
  // The reported file ids leave out directories and follow record order.
  for (const DecodedNode& n : nodes) {
    if (n.isDir == 0) expectedFileIds.push_back(n.pathId);
  }
  EXPECT_EQ(fileIds, expectedFileIds);

  // Whole blocks can be compared byte for byte because ids stay the same within a process:
  // plainBlock looks up the ones that the first build handed out.
  EXPECT_EQ(plainBlock(tree.path("r")), first.bytes());
  // A further build without the id output must give the same bytes, so asking for file ids has no
  // effect on the block.
  EXPECT_EQ(buildFolderBlock(tree.path("r"), extensions(), nullptr).bytes(), first.bytes());
}

TEST(PathIdsTest, BatchKeepsExistingIdsAndHandsOutNewOnesInOrder) {
  // Registered first so that the batch meets an existing id. As the newest one it also fixes what
  // comes next: the next new path gets known + 1.
  const uint32_t known = getPathId("/batch/known");
  const std::vector<std::string> texts = {"/batch/new1", "/batch/known", "/batch/new2",
                                          "/batch/new1"};
  std::vector<HashedText> paths;
  for (const std::string& t : texts) paths.push_back({t, hashText(t)});
  std::vector<uint32_t> ids;
  getPathIds(paths, ids);
  // "new1" takes known + 1, the known path uses up no number, "new2" takes known + 2, and the
  // repeated "new1" gets known + 1 again although it was new at the start of the same batch.
  EXPECT_EQ(ids, (std::vector<uint32_t>{known + 1, known, known + 2, known + 1}));
  EXPECT_EQ(getPathById(known + 2), "/batch/new2");
  EXPECT_EQ(getPathId("/batch/new2"), known + 2);
}

}  // namespace
}  // namespace pontabo
