#include "folder_block.h"

#include <algorithm>
#include <cstring>

#include "parallel_for.h"
#include "path_ids.h"
#include "scan_breadth_first.h"
#include "tree_node.h"

namespace pontabo {

namespace {

constexpr size_t kMinRecordsPerThread = 4096;

uint64_t textBytes(std::string_view text) { return std::min<uint64_t>(text.size(), kMaxStoredTextBytes); }

// The bytes that writeNodeRecord writes for a node.
uint64_t recordBytes(const TreeNode& node) {
  return 4 + 8 + textBytes(node.path) + 8 + textBytes(node.name) + 8 + textBytes(node.ext) +
         4 * 8 + 4 + 4 + 8 + 4 * std::min<uint64_t>(node.children.size(), kMaxStoredListItems);
}

// Writes fields in place, as the archive's Serialize, storeString and transferU32List would.
class RecordWriter {
 public:
  explicit RecordWriter(uint8_t* at) : at_(at) {}

  template <typename T>
  void value(T v) {
    std::memcpy(at_, &v, sizeof v);
    at_ += sizeof v;
  }
  void text(std::string_view t) {
    const uint64_t n = textBytes(t);
    value(n);
    if (n != 0) std::memcpy(at_, t.data(), n);
    at_ += n;
  }
  void childIds(const std::pmr::vector<TreeNode*>& children) {
    const uint64_t n = std::min<uint64_t>(children.size(), kMaxStoredListItems);
    value(n);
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
  if (TreeNode* root = makeTreeNode(path, extensions, arena)) list.push_back(root);
  scanBreadthFirst(list, extensions, arena);
  pruneWithoutMedia(list);

  std::vector<HashedText> paths;
  paths.reserve(list.size());
  for (const TreeNode* node : list) paths.push_back({node->path, node->pathHash});
  std::vector<uint32_t> ids;
  getPathIds(paths, ids);
  for (size_t i = 0; i < list.size(); ++i) list[i]->pathId = ids[i];

  std::vector<std::pair<uint32_t, int64_t>> sizes;
  sizes.reserve(list.size());
  for (const TreeNode* node : list) sizes.emplace_back(node->pathId, node->size);
  setCachedFileSizes(sizes);

  // Each record's place is known beforehand, so that threads can write parts of the list.
  std::vector<uint64_t> offsets(list.size() + 1);
  offsets[0] = 4;
  for (size_t i = 0; i < list.size(); ++i) offsets[i + 1] = offsets[i] + recordBytes(*list[i]);
  v4MemWrite arc;
  uint8_t* block = arc.extend(offsets.back());
  RecordWriter(block).value(static_cast<uint32_t>(list.size()));
  parallelFor(list.size(), kMinRecordsPerThread, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      RecordWriter out(block + offsets[i]);
      writeNodeRecord(out, *list[i]);
    }
  });
  if (fileIds != nullptr) {
    for (const TreeNode* node : list) {
      if (node->isDir == 0) fileIds->push_back(node->pathId);
    }
  }
  return arc;
}

}  // namespace pontabo
