#pragma once

// Path ids and the file-size cache.
//
// Every file and directory path that a catalogue lists gets a u32 id from 1; headsets name
// files by it. An id is never reused or removed while the process runs, so a path keeps its
// id across rebuilds and engine restarts. The size cache remembers the size that the last
// scan saw of each listed path; entries are only added or overwritten.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hashed_text.h"
#include "locks.h"

namespace pontabo {

uint32_t getPathId(std::string_view path) EXCLUDES(pathIdsMutex);
// getPathId of each path in turn, under one lock: new ids are handed out in this order.
// ids receives one id per path.
void getPathIds(const std::vector<HashedText>& paths, std::vector<uint32_t>& ids)
    EXCLUDES(pathIdsMutex);
// "" for an id that has no path.
std::string getPathById(uint32_t id) EXCLUDES(pathIdsMutex);
// The greatest id given out so far (ids are dense from 1), 0 before the first.
uint32_t highestPathId() EXCLUDES(pathIdsMutex);

void setCachedFileSize(const std::string& path, int64_t size) EXCLUDES(sizeCacheMutex);
// The same for paths that have these ids, under one lock.
void setCachedFileSizes(const std::vector<std::pair<uint32_t, int64_t>>& sizes)
    EXCLUDES(sizeCacheMutex);
// 0 for a path that is not in the cache.
int64_t getCachedFileSize(const std::string& path) EXCLUDES(sizeCacheMutex);

}  // namespace pontabo
