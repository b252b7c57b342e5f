/*
 * Turns the registry into one framed message and the table of files that it lists. A pass copies
 * the registry under resourcesMutex, scans folders and serializes from the copy without that lock,
 * then takes it again to hand new blocks back. The frame and the file table must both be made
 * before writeBackFolderBlocks, which moves blocks and file ids out of the snapshot. Publishing
 * comes last and flags the devices only when the bytes differ.
 */
#include "catalogue.h"

#include <algorithm>

#include "engine_state.h"
#include "folder_block.h"
#include "frame.h"

namespace pontabo {

namespace {

// Compares plain text prefixes, so for the root /media/a the path /media/ab/x matches too; a match
// costs no more than a rescan of that folder.
bool somePathBelow(const std::string& root, const std::vector<std::string>& paths) {
  return std::any_of(paths.begin(), paths.end(),
                     [&](const std::string& p) { return p.starts_with(root); });
}

void writeServer(v4MemWrite& arc, const MediaServerResource& server) {
  int32_t protocol = server.protocol;
  int32_t port = server.port;
  arc.Serialize(protocol);
  storeString(arc, server.name);
  storeString(arc, server.url);
  storeString(arc, server.domain);
  arc.Serialize(port);
  storeString(arc, server.user);
  storeString(arc, server.password);
}

}  // namespace

std::optional<CatalogueSnapshot> takeCatalogueSnapshot() {
  MutexLock lock(resourcesMutex);
  if (catalogueUpToDate) return std::nullopt;
  CatalogueSnapshot snapshot;
  snapshot.folders = *folderResources;
  snapshot.urls = *urlResources;
  snapshot.servers = *mediaServers;
  // The swap leaves the registry's list empty, so each deleted path reaches one pass. The ids are
  // cleared with it, because deleteFiles records a path only when its id is newly inserted.
  snapshot.deletedPaths.swap(*deletedPaths);
  deletedPathIds->clear();
  snapshot.rebuilt.assign(snapshot.folders.size(), false);
  // Set under the same lock as the copy: a change made after the lock is released resets the flag
  // and is picked up by the next pass, whereas setting it later could overwrite that reset.
  catalogueUpToDate = true;
  return snapshot;
}

void buildFolderBlocks(CatalogueSnapshot& snapshot, const std::vector<std::string>& extensions) {
  for (size_t i = 0; i < snapshot.folders.size(); ++i) {
    FileFolderResource& folder = snapshot.folders[i];
    // The empty path is excluded because it is a prefix of every path and would match any
    // deletion.
    if (!folder.path.empty() && !folder.cachedBlock.empty() && !snapshot.deletedPaths.empty() &&
        somePathBelow(folder.path, snapshot.deletedPaths)) {
      folder.cachedBlock.clear();
    }
    if (!folder.cachedBlock.empty()) continue;
    // Ids from an earlier scan must go before the rebuild, since they have to describe the same
    // files as the block.
    folder.cachedFileIds.clear();
    folder.cachedBlock = buildFolderBlock(folder.path, extensions, &folder.cachedFileIds);
    snapshot.rebuilt[i] = true;
  }
}

std::vector<uint8_t> buildCatalogueFrame(const CatalogueSnapshot& snapshot) {
  v4MemWrite arc;
  beginFrame(arc, kMessageCatalogue);
  // The counts go ahead of the items, as a reader needs them to know where the folder blocks, urls
  // and servers end.
  auto nFolders = static_cast<int32_t>(snapshot.folders.size());
  auto nUrls = static_cast<int32_t>(snapshot.urls.size());
  auto nServers = static_cast<int32_t>(snapshot.servers.size());
  arc.Serialize(nFolders);
  arc.Serialize(nUrls);
  arc.Serialize(nServers);
  for (const FileFolderResource& folder : snapshot.folders) {
    const auto& block = folder.cachedBlock.bytes();
    arc.SerializeBytes(const_cast<uint8_t*>(block.data()), block.size());
  }
  for (const HttpResource& url : snapshot.urls) storeString(arc, url.url);
  for (const MediaServerResource& server : snapshot.servers) writeServer(arc, server);
  finishFrame(arc);
  return arc.takeBytes();
}

ListedFiles listedFilesOf(const CatalogueSnapshot& snapshot) {
  // Counts a file once per folder that lists it, so the reservation is an upper bound.
  size_t total = 0;
  for (const FileFolderResource& folder : snapshot.folders) total += folder.cachedFileIds.size();
  ListedFiles files;
  files.reserve(total);
  for (const FileFolderResource& folder : snapshot.folders) {
    // emplace keeps an entry that exists: if folders 1 and 2 both list file 7, it stays with
    // folder 1.
    for (const uint32_t id : folder.cachedFileIds) files.emplace(id, folder.id);
  }
  return files;
}

void writeBackFolderBlocks(CatalogueSnapshot& snapshot) {
  MutexLock lock(resourcesMutex);
  auto& records = *folderResources;
  for (size_t i = 0; i < snapshot.folders.size(); ++i) {
    FileFolderResource& built = snapshot.folders[i];
    // Blocks that came from the registry are already there.
    if (!snapshot.rebuilt[i] || built.cachedBlock.empty()) continue;
    // Looks the record up by id, as its index may have shifted while the folders were scanned
    // without the lock.
    const auto record = std::find_if(records.begin(), records.end(),
                                     [&](const FileFolderResource& r) { return r.id == built.id; });
    // A block copied at generation 3 is dropped when the record has moved on to 4.
    if (record == records.end() || record->blockGeneration != built.blockGeneration) continue;
    record->cachedBlock = std::move(built.cachedBlock);
    record->cachedFileIds = std::move(built.cachedFileIds);
  }
}

void publishCatalogue(std::vector<uint8_t> frame) {
  bool changed = false;
  {
    MutexLock lock(catalogueMutex);
    // Lengths first, then the bytes: an edit that keeps the length (a renamed file, a port
    // changed in place) is a new catalogue too.
    changed = frame != *catalogueFrame;
    // The previous frame ends up in the parameter, so its memory is freed after the lock is
    // released.
    catalogueFrame->swap(frame);
  }
  if (!changed) return;
  // Flags are set once the new frame is in place, so a device seen with the flag cannot be given
  // the older one on its account. The two mutexes are not nested here.
  MutexLock lock(devicesMutex);
  for (Device* device : *devices) device->needsCatalogue = 1;
}

bool runCataloguePass() {
  const std::vector<std::string>* extensions = mediaExtensions.load(std::memory_order_acquire);
  // Must come before the snapshot, which marks the catalogue up to date and empties the deleted
  // paths: returning after it would lose those changes.
  if (extensions == nullptr || extensions->empty()) return false;
  std::optional<CatalogueSnapshot> snapshot = takeCatalogueSnapshot();
  if (!snapshot) return false;
  buildFolderBlocks(*snapshot, *extensions);
  std::vector<uint8_t> frame = buildCatalogueFrame(*snapshot);
  ListedFiles files = listedFilesOf(*snapshot);
  writeBackFolderBlocks(*snapshot);
  snapshot.reset();
  // The files first: a headset that has the new catalogue may open any file it lists.
  publishListedFiles(std::move(files));
  publishCatalogue(std::move(frame));
  return true;
}

}  // namespace pontabo
