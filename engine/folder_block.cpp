#include "folder_block.h"

#include <algorithm>

#include "path_ids.h"
#include "scan_breadth_first.h"
#include "tree_node.h"

namespace pontabo {

namespace {

void writeNodeRecord(v4MemWrite& arc, TreeNode& node, std::vector<uint32_t>& childIds) {
  int32_t parentPathId = node.parent ? static_cast<int32_t>(node.parent->pathId) : -1;
  childIds.clear();
  for (const TreeNode* child : node.children) childIds.push_back(child->pathId);
  arc.Serialize(node.pathId);
  storeString(arc, node.path);
  storeString(arc, node.name);
  storeString(arc, node.ext);
  arc.Serialize(node.atime);
  arc.Serialize(node.ctime);
  arc.Serialize(node.mtime);
  arc.Serialize(node.size);
  arc.Serialize(node.isDir);
  arc.Serialize(parentPathId);
  transferU32List(arc, childIds);
}

// The bytes that writeNodeRecord writes for a node.
uint64_t recordBytes(const TreeNode& node) {
  auto text = [](std::string_view t) { return 8 + std::min<uint64_t>(t.size(), kMaxStoredTextBytes); };
  return 4 + text(node.path) + text(node.name) + text(node.ext) + 4 * 8 + 4 + 4 + 8 +
         4 * std::min<uint64_t>(node.children.size(), kMaxStoredListItems);
}

}  // namespace

v4MemWrite buildFolderBlock(const std::string& path, const std::vector<std::string>& extensions,
                            std::vector<uint32_t>* fileIds) {
  ScanArena arena;  // every node of the scan; freed as a whole on return
  WorkList list;
  if (TreeNode* root = makeTreeNode(path, extensions, arena)) list.push_back(root);
  scanBreadthFirst(list, extensions, arena);
  pruneWithoutMedia(list);
  for (TreeNode* node : list) node->pathId = getPathId(node->path);

  uint64_t total = 4;
  for (const TreeNode* node : list) total += recordBytes(*node);
  v4MemWrite arc;
  arc.reserve(total);
  auto nodeCount = static_cast<uint32_t>(list.size());
  arc.Serialize(nodeCount);
  std::vector<std::pair<uint32_t, int64_t>> sizes;
  sizes.reserve(list.size());
  for (const TreeNode* node : list) sizes.emplace_back(node->pathId, node->size);
  setCachedFileSizes(sizes);
  std::vector<uint32_t> childIds;
  for (TreeNode* node : list) {
    writeNodeRecord(arc, *node, childIds);
    if (fileIds != nullptr && node->isDir == 0) fileIds->push_back(node->pathId);
  }
  return arc;
}

}  // namespace pontabo
