/*
 * Turns a scan of one shared path into its catalogue block. The scan collects nodes in an arena
 * and prunes those without media; one parallel pass then measures every record, ids are assigned,
 * and a last parallel pass writes each record at its precomputed place. The measuring and writing
 * code must agree byte for byte, since nothing checks bounds while writing. Index i means the same
 * node in the list, ids, offsets and file flags, so the list must not be reordered after pruning.
 */
#include "folder_block.h"

#include <algorithm>
#include <cstring>

#include "parallel_for.h"
#include "path_ids.h"
#include "scan_breadth_first.h"
#include "tree_node.h"

namespace pontabo {

namespace {

constexpr size_t kMinNodesPerThread = 4096;

uint64_t textBytes(std::string_view text) { return std::min<uint64_t>(text.size(), kMaxStoredTextBytes); }

// The bytes that writeNodeRecord writes for a node.
uint64_t recordBytes(const TreeNode& node) {
  // Any change to writeNodeRecord needs the same change here, or records overlap. With a path of 8
  // bytes, a name of 5, an extension of 3 and no children, the sum is 4 + 16 + 13 + 11 + 32 + 4 +
  // 4 + 8 = 92.
  return 4 + 8 + textBytes(node.path) + 8 + textBytes(node.name) + 8 + textBytes(node.ext) +
         4 * 8 + 4 + 4 + 8 + 4 * std::min<uint64_t>(node.children.size(), kMaxStoredListItems);
}

// Writes fields in place, as the archive's Serialize, storeString and transferU32List would.
class RecordWriter {
 public:
  explicit RecordWriter(uint8_t* at) : at_(at) {}

  template <typename T>
  void value(T v) {
    // Copied with memcpy because texts of any length come before a field, so its address is often
    // unaligned.
    std::memcpy(at_, &v, sizeof v);
    at_ += sizeof v;
  }
  void text(std::string_view t) {
    const uint64_t n = textBytes(t);
    value(n);
    // An empty view may have a null data pointer, which memcpy must not be given even for 0 bytes.
    if (n != 0) std::memcpy(at_, t.data(), n);
    at_ += n;
  }
  void childIds(const std::pmr::vector<TreeNode*>& children) {
    const uint64_t n = std::min<uint64_t>(children.size(), kMaxStoredListItems);
    value(n);
    // Reads the ids of other nodes, so every node must have its id before the first record is
    // written.
    for (uint64_t i = 0; i < n; ++i) value(children[i]->pathId);
  }

 private:
  uint8_t* at_;
};

void writeNodeRecord(RecordWriter& out, const TreeNode& node) {
  out.value(node.pathId);
  out.text(node.path);
  out.text(node.name);
  out.text(node.ext);
  out.value(node.atime);
  out.value(node.ctime);
  out.value(node.mtime);
  out.value(node.size);
  out.value(node.isDir);
  out.value(node.parent ? static_cast<int32_t>(node.parent->pathId) : int32_t{-1});
  out.childIds(node.children);
}

}  // namespace

v4MemWrite buildFolderBlock(const std::string& path, const std::vector<std::string>& extensions,
                            std::vector<uint32_t>* fileIds) {
  ScanArena arena;  // every node of the scan; freed as a whole on return
  WorkList list;
  // Without a root the list stays empty and the block is just the 4-byte count of 0.
  if (TreeNode* root = makeTreeNode(path, extensions, arena)) list.push_back(root);
  scanBreadthFirst(list, extensions, arena);
  pruneWithoutMedia(list);

  // The passes over all nodes run on several threads: each mostly waits for node memory.
  const size_t n = list.size();
  std::vector<uint64_t> offsets(n + 1);  // each record's size, then its place in the block
  std::vector<uint32_t> ids;
  // Bytes rather than vector<bool>, whose neighbouring flags share a word and could not be written
  // by several threads at once.
  std::vector<uint8_t> isFile(n);
  {
    std::vector<HashedText> paths(n);
    parallelFor(n, kMinNodesPerThread, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        paths[i] = {list[i]->path, list[i]->pathHash};
        isFile[i] = list[i]->isDir == 0;
        offsets[i + 1] = recordBytes(*list[i]);
      }
    });
    getPathIds(paths, ids);
  }
  {
    std::vector<std::pair<uint32_t, int64_t>> sizes(n);
    parallelFor(n, kMinNodesPerThread, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        // Finished for all nodes before any record is written, because a record also holds the ids
        // of its parent and children, which another thread may be handling.
        list[i]->pathId = ids[i];
        sizes[i] = {ids[i], list[i]->size};
      }
    });
    setCachedFileSizes(sizes);
  }

  // The first record follows the 4-byte count. Record sizes 92 and 100 turn the offsets into 4, 96
  // and 196, the last being the size of the whole block.
  offsets[0] = 4;
  for (size_t i = 0; i < n; ++i) offsets[i + 1] += offsets[i];
  v4MemWrite arc;
  // Reserves the full size at once, so the threads can write to disjoint ranges without a lock.
  // Nothing may be added to the archive while this pointer is in use, as growth could move the
  // buffer.
  uint8_t* block = arc.extend(offsets.back());
  RecordWriter(block).value(static_cast<uint32_t>(n));
  parallelFor(n, kMinNodesPerThread, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      RecordWriter out(block + offsets[i]);
      writeNodeRecord(out, *list[i]);
    }
  });
  // Runs on one thread to keep block order, and appends to whatever the caller's vector already
  // holds.
  if (fileIds != nullptr) {
    for (size_t i = 0; i < n; ++i) {
      if (isFile[i]) fileIds->push_back(ids[i]);
    }
  }
  return arc;
}

}  // namespace pontabo
