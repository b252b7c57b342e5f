#pragma once

// The files that the published catalogue lists, by path id, each with the id of the shared
// file or folder resource it was found below. The catalogue builder replaces the whole set
// when it publishes a catalogue; the receiver consults it before it opens or deletes a file
// for a headset, so that a headset can reach only what is shared now.
//
// listedFilesMutex is a leaf: it may be taken while devicesMutex or resourcesMutex is held,
// and nothing else is taken while it is held.

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "locks.h"

namespace pontabo {

using ListedFiles = std::unordered_map<uint32_t, uint32_t>;  // file path id -> resource id

void publishListedFiles(ListedFiles files) EXCLUDES(listedFilesMutex);
// The resource that a listed file lies below, or nothing when the id names no listed file.
std::optional<uint32_t> listedFileResource(uint32_t pathId) EXCLUDES(listedFilesMutex);
// true when the id names a listed file below a resource that is still shared.
bool isSharedFile(uint32_t pathId) REQUIRES(resourcesMutex) EXCLUDES(listedFilesMutex);

}  // namespace pontabo
