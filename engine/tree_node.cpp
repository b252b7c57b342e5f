#include "tree_node.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "hashed_text.h"
#include "media_extensions.h"
#include "shared_files.h"

namespace pontabo {

namespace {

void setTimes(TreeNode& node, const struct stat& st) {
  node.ctime = static_cast<int64_t>(st.st_ctim.tv_sec);
  node.atime = static_cast<int64_t>(st.st_atim.tv_sec);
  node.mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
}

// The name of a path: the text after the last '/' or '\\' once trailing '/', '\\' and ':'
// are removed.
std::string_view nameOf(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\' || path.back() == ':')) {
    path.remove_suffix(1);
  }
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The extension of a name, as it stands: after the last '.', which is neither first nor last.
std::string_view extensionOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= name.size()) return {};
  return name.substr(dot + 1);
}

// The entry of the media extension list that a file name's extension matches, or none.
const std::string* mediaExtensionOf(std::string_view name,
                                    const std::vector<std::string>& extensions) {
  const std::string_view ext = extensionOf(name);
  char lower[8];
  if (ext.empty() || ext.size() > sizeof lower) return nullptr;  // longer than any in the list
  for (size_t i = 0; i < ext.size(); ++i) {
    lower[i] = (ext[i] >= 'A' && ext[i] <= 'Z') ? static_cast<char>(ext[i] - 'A' + 'a') : ext[i];
  }
  return findMediaExtension(extensions, std::string_view(lower, ext.size()));
}

// Opens a directory of the scan for reading. Below the root no component is followed if it
// is a symbolic link, so a directory (or a directory on its way) that a link replaced since
// it was listed is not read.
DIR* openScanDirectory(const TreeNode& node) {
  const TreeNode* root = &node;
  while (root->parent != nullptr) root = root->parent;
  const int fd = openBelowRoot(std::string(root->path), std::string(node.path),
                               O_RDONLY | O_DIRECTORY);
  if (fd < 0) return nullptr;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) ::close(fd);
  return dir;
}

}  // namespace

std::pmr::memory_resource* ScanArena::region() { return &regions_.emplace_back(); }

// Nodes are never destroyed one by one: everything they hold lives in the arena's resources.
TreeNode* ScanArena::newNode(std::pmr::memory_resource* region) {
  void* memory = region->allocate(sizeof(TreeNode), alignof(TreeNode));
  return ::new (memory) TreeNode(&shared_);
}

std::string_view ScanArena::text(std::pmr::memory_resource* region, std::string_view a,
                                 std::string_view b, std::string_view c) {
  const size_t n = a.size() + b.size() + c.size();
  if (n == 0) return {};
  auto* out = static_cast<char*>(region->allocate(n + 1, 1));
  out[n] = '\0';
  char* at = out;
  for (const std::string_view part : {a, b, c}) {
    if (part.empty()) continue;  // an empty view may have no data pointer at all
    std::memcpy(at, part.data(), part.size());
    at += part.size();
  }
  return {out, n};
}

std::string toLowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool splitPath(std::string_view path, std::string& name, std::string& ext) {
  if (path.empty()) return false;
  const std::string_view base = nameOf(path);
  name.assign(base);
  ext = toLowerAscii(std::string(extensionOf(base)));
  return true;
}

TreeNode* makeTreeNode(const std::string& path, const std::vector<std::string>& extensions,
                       ScanArena& arena) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return nullptr;
  const bool isDir = S_ISDIR(st.st_mode);
  std::string name;
  std::string ext;
  splitPath(path, name, ext);
  if (!isDir && (ext.empty() || !isMediaExtension(extensions, ext))) return nullptr;
  std::pmr::memory_resource* region = arena.region();
  TreeNode* node = arena.newNode(region);
  node->path = ScanArena::text(region, path);
  node->pathHash = hashText(node->path);
  node->name = ScanArena::text(region, name);
  node->ext = ScanArena::text(region, ext);
  setTimes(*node, st);
  node->isDir = isDir ? 1 : 0;
  node->size = isDir ? 0 : static_cast<int64_t>(st.st_size);
  return node;
}

void scanDirectory(TreeNode* node, WorkList& list, const std::vector<std::string>& extensions,
                   ScanArena& arena, std::pmr::memory_resource* region) {
  if (node == nullptr || node->isDir != 1) return;
  DIR* dir = openScanDirectory(*node);
  if (dir == nullptr) return;
  const int fd = ::dirfd(dir);
  const size_t first = list.size();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName(entry->d_name);
    const std::string* ext = nullptr;
    if (entry->d_type == DT_DIR) {
      if (entryName == "." || entryName == "..") continue;
    } else if (entry->d_type == DT_REG) {
      // The extension decides before any stat: many files of a large tree are no media.
      ext = mediaExtensionOf(nameOf(entryName), extensions);
      if (ext == nullptr) continue;
    } else {
      continue;
    }
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // The entry may have been replaced since it was listed: keep it only as what it was.
    const bool isDir = ext == nullptr;
    if (isDir ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) continue;
    TreeNode* child = arena.newNode(region);
    child->path = ScanArena::text(region, node->path, "/", entryName);
    child->pathHash = hashText(child->path);
    const std::string_view ownName = child->path.substr(node->path.size() + 1);
    child->name = isDir ? ownName : nameOf(ownName);
    if (!isDir) child->ext = *ext;
    child->isDir = isDir ? 1 : 0;
    child->size = isDir ? 0 : static_cast<int64_t>(st.st_size);
    setTimes(*child, st);
    child->parent = node;
    list.push_back(child);
  }
  ::closedir(dir);
  // One allocation of the exact size from the shared pool.
  node->children.insert(node->children.end(), list.begin() + static_cast<ptrdiff_t>(first),
                        list.end());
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
  for (TreeNode* node : list) {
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
  for (TreeNode* node : list) {
    auto& children = node->children;
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [](const TreeNode* c) { return !c->hasMedia; }),
                   children.end());
  }
  list.erase(std::remove_if(list.begin(), list.end(), [](const TreeNode* n) { return !n->hasMedia; }),
             list.end());
}

}  // namespace pontabo
