#include "tree_node.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "media_extensions.h"

namespace pontabo {

namespace {

void setTimes(TreeNode& node, const struct stat& st) {
  node.ctime = static_cast<int64_t>(st.st_ctim.tv_sec);
  node.atime = static_cast<int64_t>(st.st_atim.tv_sec);
  node.mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
}

std::string childPath(const std::string& parent, const char* name, size_t nameLength) {
  std::string path;
  path.reserve(parent.size() + 1 + nameLength);
  path.append(parent).append(1, '/').append(name, nameLength);
  return path;
}

// Opens a directory of the scan for reading. Below the root a symbolic link that replaced
// the directory since it was listed is not followed.
DIR* openScanDirectory(const TreeNode& node) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (node.parent ? O_NOFOLLOW : 0);
  const int fd = ::open(node.path.c_str(), flags);
  if (fd < 0) return nullptr;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) ::close(fd);
  return dir;
}

}  // namespace

std::string toLowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool splitPath(std::string_view path, std::string& name, std::string& ext) {
  if (path.empty()) return false;
  while (!path.empty() && (path.back() == '/' || path.back() == '\\' || path.back() == ':')) {
    path.remove_suffix(1);
  }
  const size_t slash = path.find_last_of("/\\");
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  name.assign(base);
  const size_t dot = base.rfind('.');
  if (dot != std::string_view::npos && dot > 0 && dot + 1 < base.size()) {
    ext = toLowerAscii(std::string(base.substr(dot + 1)));
  } else {
    ext.clear();
  }
  return true;
}

std::unique_ptr<TreeNode> makeTreeNode(const std::string& path,
                                       const std::vector<std::string>& extensions) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return nullptr;
  auto node = std::make_unique<TreeNode>();
  node->path = path;
  setTimes(*node, st);
  splitPath(path, node->name, node->ext);
  if (S_ISDIR(st.st_mode)) {
    node->isDir = 1;
    return node;
  }
  node->size = static_cast<int64_t>(st.st_size);
  if (node->ext.empty() || !isMediaExtension(extensions, node->ext)) return nullptr;
  return node;
}

void scanDirectory(TreeNode* node, WorkList& list, const std::vector<std::string>& extensions) {
  if (node == nullptr || node->isDir != 1) return;
  DIR* dir = openScanDirectory(*node);
  if (dir == nullptr) return;
  const int fd = ::dirfd(dir);
  std::string name;
  std::string ext;
  while (const dirent* entry = ::readdir(dir)) {
    const char* entryName = entry->d_name;
    const size_t nameLength = std::strlen(entryName);
    auto child = std::make_unique<TreeNode>();
    if (entry->d_type == DT_DIR) {
      if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0) continue;
      child->name.assign(entryName, nameLength);
      child->isDir = 1;
    } else if (entry->d_type == DT_REG) {
      // The extension decides before any stat: most files of a large tree are no media.
      splitPath(std::string_view(entryName, nameLength), name, ext);
      if (ext.empty() || !isMediaExtension(extensions, ext)) continue;
      child->name = name;
      child->ext = ext;
    } else {
      continue;
    }
    struct stat st {};
    if (::fstatat(fd, entryName, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // The entry may have been replaced since it was listed: keep it only as what it was.
    if (child->isDir ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) continue;
    if (!child->isDir) child->size = static_cast<int64_t>(st.st_size);
    setTimes(*child, st);
    child->path = childPath(node->path, entryName, nameLength);
    child->parent = node;
    node->children.push_back(child.get());
    list.push_back(std::move(child));
  }
  ::closedir(dir);
}

bool hasMediaFile(const TreeNode& node) {
  // Depth-first with an explicit stack: trees may be deeper than the thread's stack allows.
  std::vector<const TreeNode*> pending{&node};
  while (!pending.empty()) {
    const TreeNode* n = pending.back();
    pending.pop_back();
    if (n->isDir == 0 && !n->ext.empty()) return true;
    pending.insert(pending.end(), n->children.begin(), n->children.end());
  }
  return false;
}

void detach(TreeNode& node) {
  if (node.parent != nullptr) {
    auto& siblings = node.parent->children;
    const auto it = std::find(siblings.begin(), siblings.end(), &node);
    if (it != siblings.end()) siblings.erase(it);
    node.parent = nullptr;
  }
  for (TreeNode* child : node.children) child->parent = nullptr;
  node.children.clear();
}

int64_t computeTotalSize(TreeNode& node) {
  // Collect the subtree parents-first, then sum children-first.
  std::vector<TreeNode*> order{&node};
  for (size_t i = 0; i < order.size(); ++i) {
    order.insert(order.end(), order[i]->children.begin(), order[i]->children.end());
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    TreeNode* n = *it;
    if (n->isDir == 0 && !n->ext.empty()) continue;
    n->size = 0;
    for (const TreeNode* child : n->children) n->size += child->size;
  }
  return node.size;
}

void pruneWithoutMedia(WorkList& list) {
  // Breadth-first order puts every child after its parent, so walking backwards sees a
  // directory only after everything below it.
  for (auto& node : list) {
    node->hasMedia = node->isDir == 0 && !node->ext.empty();
    if (!node->hasMedia) node->size = 0;
  }
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    TreeNode& node = **it;
    if (node.hasMedia && node.parent != nullptr) {
      node.parent->hasMedia = true;
      node.parent->size += node.size;
    }
  }
  for (auto& node : list) {
    auto& children = node->children;
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [](const TreeNode* c) { return !c->hasMedia; }),
                   children.end());
  }
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const std::unique_ptr<TreeNode>& n) { return !n->hasMedia; }),
             list.end());
}

}  // namespace pontabo
