#include "folder_block.h"

#include "path_ids.h"
#include "tree_node.h"

namespace pontabo {

namespace {

void writeNodeRecord(v4MemWrite& arc, TreeNode& node, std::vector<uint32_t>& childIds) {
  int32_t parentPathId = node.parent ? static_cast<int32_t>(node.parent->pathId) : -1;
  childIds.clear();
  for (const TreeNode* child : node.children) childIds.push_back(child->pathId);
  arc.Serialize(node.pathId);
  transferString(arc, node.path);
  transferString(arc, node.name);
  transferString(arc, node.ext);
  arc.Serialize(node.atime);
  arc.Serialize(node.ctime);
  arc.Serialize(node.mtime);
  arc.Serialize(node.size);
  arc.Serialize(node.isDir);
  arc.Serialize(parentPathId);
  transferU32List(arc, childIds);
}

}  // namespace

v4MemWrite buildFolderBlock(const std::string& path, const std::vector<std::string>& extensions,
                            std::vector<uint32_t>* fileIds) {
  WorkList list;
  if (auto root = makeTreeNode(path, extensions)) list.push_back(std::move(root));
  // scanDirectory appends to the list being walked: index, not iterator.
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->isDir == 1) scanDirectory(list[i].get(), list, extensions);
  }
  pruneWithoutMedia(list);
  for (auto& node : list) node->pathId = getPathId(node->path);

  v4MemWrite arc;
  auto nodeCount = static_cast<uint32_t>(list.size());
  arc.Serialize(nodeCount);
  std::vector<uint32_t> childIds;
  for (auto& node : list) {
    setCachedFileSize(node->path, node->size);
    writeNodeRecord(arc, *node, childIds);
    if (fileIds != nullptr && node->isDir == 0) fileIds->push_back(node->pathId);
  }
  return arc;
}

}  // namespace pontabo
