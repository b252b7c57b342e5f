// Resource registry: shared files and folders, URLs and media servers under one id counter.
// Called on the application's threads (through the bridge) and on the receiver thread; every
// operation holds resourcesMutex for its whole work.

#include <algorithm>

#include "engine.h"

namespace pontabo {

namespace {

// Gives out the counter's present value, then advances it: at 7 the caller gets 7 and the next one
// 8. Removing a resource does not turn the counter back, so its number is not handed to the next
// resource added.
uint32_t takeResourceId() REQUIRES(resourcesMutex) { return nextResourceId++; }

// Called under the same hold of resourcesMutex as the change itself, so a thread that takes the
// mutex sees the new records and the lowered flag together.
void markCatalogueStale() REQUIRES(resourcesMutex) { catalogueUpToDate = false; }

template <typename Records>
auto findById(Records& records, uint32_t id) {
  return std::find_if(records.begin(), records.end(), [id](const auto& r) { return r.id == id; });
}

// The three fields change together: the ids describe the files of the block, and the raised
// generation shows a builder holding an older copy that its result is out of date. The caller
// holds resourcesMutex.
void emptyCachedBlock(FileFolderResource& record) {
  record.cachedBlock = v4MemWrite();
  record.cachedFileIds.clear();
  ++record.blockGeneration;
}

}  // namespace

// Paths are compared as plain text, so "/a" and "/a/" become two resources with two ids. An empty
// path takes no id.
uint32_t addFolderResource(const std::string& path) {
  if (path.empty()) return kNoResource;
  MutexLock lock(resourcesMutex);
  auto& folders = *folderResources;
  const auto existing = std::find_if(folders.begin(), folders.end(),
                                     [&](const FileFolderResource& r) { return r.path == path; });
  if (existing != folders.end()) {
    // Adding a known path again works as a refresh: the id stays, but the folder is to be scanned
    // anew.
    emptyCachedBlock(*existing);
    markCatalogueStale();
    return existing->id;
  }
  FileFolderResource record;
  record.id = takeResourceId();
  record.path = path;
  folders.push_back(std::move(record));
  markCatalogueStale();
  return folders.back().id;
}

uint32_t addUrlResource(const std::string& url) {
  if (url.empty()) return kNoResource;
  MutexLock lock(resourcesMutex);
  auto& urls = *urlResources;
  const auto existing =
      std::find_if(urls.begin(), urls.end(), [&](const HttpResource& r) { return r.url == url; });
  // Nothing has changed here, so the catalogue keeps its state.
  if (existing != urls.end()) return existing->id;
  urls.push_back(HttpResource{takeResourceId(), url});
  markCatalogueStale();
  return urls.back().id;
}

void modifyUrlResource(uint32_t id, const std::string& url) {
  if (url.empty()) return;
  MutexLock lock(resourcesMutex);
  const auto record = findById(*urlResources, id);
  if (record == urlResources->end()) return;
  record->url = url;
  markCatalogueStale();
}

// There is no search for an equal record: adding the same server twice gives two entries with
// separate ids.
uint32_t addMediaServer(int32_t protocol, const std::string& name, const std::string& url,
                        int32_t port, const std::string& domain, const std::string& user,
                        const std::string& serverPassword) {
  if (url.empty()) return kNoResource;
  MutexLock lock(resourcesMutex);
  MediaServerResource record;
  record.id = takeResourceId();
  record.protocol = protocol;
  record.name = name;
  record.url = url;
  record.user = user;
  record.password = serverPassword;
  record.port = port;
  record.domain = domain;
  mediaServers->push_back(std::move(record));
  markCatalogueStale();
  return mediaServers->back().id;
}

// Replaces every field except the id, so a caller changing one setting must pass the present
// values of the others too.
void modifyMediaServer(uint32_t id, int32_t protocol, const std::string& name,
                       const std::string& url, int32_t port, const std::string& domain,
                       const std::string& user, const std::string& serverPassword) {
  MutexLock lock(resourcesMutex);
  const auto record = findById(*mediaServers, id);
  if (record == mediaServers->end()) return;
  record->protocol = protocol;
  record->name = name;
  record->url = url;
  record->user = user;
  record->password = serverPassword;
  record->port = port;
  record->domain = domain;
  markCatalogueStale();
}

void refreshFolderResource(uint32_t id) {
  MutexLock lock(resourcesMutex);
  const auto record = findById(*folderResources, id);
  if (record == folderResources->end()) return;
  emptyCachedBlock(*record);
  markCatalogueStale();
}

void removeResource(uint32_t id) {
  MutexLock lock(resourcesMutex);
  // One counter numbers all three lists, so an id matches in at most one of them and the order of
  // the searches does not affect the result.
  if (const auto f = findById(*folderResources, id); f != folderResources->end()) {
    folderResources->erase(f);
  } else if (const auto u = findById(*urlResources, id); u != urlResources->end()) {
    urlResources->erase(u);
  } else if (const auto s = findById(*mediaServers, id); s != mediaServers->end()) {
    mediaServers->erase(s);
  } else {
    // An unknown id leaves before the catalogue is marked stale.
    return;
  }
  markCatalogueStale();
}

}  // namespace pontabo
