#pragma once

// One catalogue pass: the catalogue message that the sender gives every headset.
//
//   frame  := header (frame.h, type Catalogue) nFolders:i32 nUrls:i32 nServers:i32
//             folderBlock*nFolders (folder_block.h) url:text*nUrls server*nServers
//   server := protocol:i32 name:text url:text domain:text port:i32 user:text password:text
//
// all in registry order. A pass works on copies of the registry, so that no registry
// operation waits for a disk scan, and rescans only the folders whose cached block is empty.
// The steps are separate functions so that each can be driven on its own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "listed_files.h"
#include "locks.h"
#include "records.h"

namespace pontabo {

struct CatalogueSnapshot {
  std::vector<FileFolderResource> folders;  // with their cached blocks and generations
  std::vector<HttpResource> urls;
  std::vector<MediaServerResource> servers;
  std::vector<std::string> deletedPaths;  // taken over from the registry
  std::vector<bool> rebuilt;              // per folder: its block was built in this pass
};

// Copies the registry and takes over the deleted paths, marking the catalogue up to date;
// nothing when it already was. A registry change from now on causes another pass.
std::optional<CatalogueSnapshot> takeCatalogueSnapshot() EXCLUDES(resourcesMutex);

// Empties the block of every folder below which a path was deleted, then builds every empty
// block.
void buildFolderBlocks(CatalogueSnapshot& snapshot, const std::vector<std::string>& extensions);

// The framed catalogue message of the snapshot.
std::vector<uint8_t> buildCatalogueFrame(const CatalogueSnapshot& snapshot);

// Every file that the snapshot's blocks list, with the resource that lists it first.
ListedFiles listedFilesOf(const CatalogueSnapshot& snapshot);

// Hands the blocks built in this pass to their registry records. A record that was removed,
// or whose block the registry emptied since the snapshot (a refresh or re-add), is left as it
// is: the block stems from the older copy, and the record's empty block makes the next pass
// scan it again. Moves the blocks out of the snapshot.
void writeBackFolderBlocks(CatalogueSnapshot& snapshot) EXCLUDES(resourcesMutex);

// Replaces the published catalogue. When it is not byte for byte the previous one, every
// device is flagged to receive it (banned and disconnected ones too); a rebuild that changed
// nothing flags nobody.
void publishCatalogue(std::vector<uint8_t> frame) EXCLUDES(catalogueMutex, devicesMutex);

// One whole pass when the catalogue is stale and the media extensions are known; false when
// there was nothing to do.
bool runCataloguePass() EXCLUDES(resourcesMutex, catalogueMutex, devicesMutex);

}  // namespace pontabo
