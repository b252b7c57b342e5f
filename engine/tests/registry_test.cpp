/*
 * Checks the registry of folders, urls and media servers, and then the settings, through the
 * engine's own calls and with no session threads. A registry case sets catalogueUpToDate with
 * markCatalogueBuilt, makes the calls under test, and learns from catalogueStale whether they
 * asked for a new catalogue. The registry and its id counter are global to the process, so these
 * cases and the dirty-flag cases run in child processes, where ids can be expected to count from
 * 0. The helpers lock resourcesMutex themselves, so a case takes that lock only after its last
 * helper call, or releases it before the next.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine.h"
#include "support/isolation.h"

namespace pontabo {
namespace {

bool catalogueStale() {
  MutexLock lock(resourcesMutex);
  return !catalogueUpToDate;
}

// Sets the flag as if a build had just finished; a call that changes the registry then shows up as
// a cleared flag.
void markCatalogueBuilt() {
  MutexLock lock(resourcesMutex);
  catalogueUpToDate = true;
}

size_t folderCount() {
  MutexLock lock(resourcesMutex);
  return folderResources->size();
}

size_t urlCount() {
  MutexLock lock(resourcesMutex);
  return urlResources->size();
}

size_t serverCount() {
  MutexLock lock(resourcesMutex);
  return mediaServers->size();
}

// What is written does not matter, since the cases only ask whether the block is empty.
void fillCachedBlock(uint32_t id) {
  MutexLock lock(resourcesMutex);
  for (FileFolderResource& r : *folderResources) {
    if (r.id == id) {
      uint32_t v = 1;
      r.cachedBlock.Serialize(v);
    }
  }
}

bool cachedBlockEmpty(uint32_t id) {
  MutexLock lock(resourcesMutex);
  for (const FileFolderResource& r : *folderResources) {
    if (r.id == id) return r.cachedBlock.empty();
  }
  // An unknown id counts as not empty, so a check that a block was emptied cannot pass for a
  // folder that is not registered.
  return false;
}

struct RegistryCase {
  const char* name;
  std::function<void()> run;
};

TEST(RegistryTest, EdgeCases) {
  const RegistryCase cases[] = {
      {"one id counter across kinds, in order",
       [] {
         EXPECT_EQ(addFolderResource("/films"), 0u);
         EXPECT_EQ(addUrlResource("http://a/v.mp4"), 1u);
         EXPECT_EQ(addMediaServer(1, "nas", "10.0.0.2", 445, "WORKGROUP", "", ""), 2u);
         EXPECT_EQ(addFolderResource("/more"), 3u);
       }},
      {"empty path, url and server url register nothing",
       [] {
         markCatalogueBuilt();
         EXPECT_EQ(addFolderResource(""), kNoResource);
         EXPECT_EQ(addUrlResource(""), kNoResource);
         // The url alone decides: a name, port and protocol do not make an entry without it.
         EXPECT_EQ(addMediaServer(2, "ftp", "", 21, "UTF-8", "", ""), kNoResource);
         EXPECT_EQ(folderCount() + urlCount() + serverCount(), 0u);
         EXPECT_FALSE(catalogueStale());
         EXPECT_EQ(addUrlResource("http://x"), 0u);  // no id was used up
       }},
      {"duplicate folder returns the first id and empties its block",
       [] {
         const uint32_t id = addFolderResource("/films");
         fillCachedBlock(id);
         markCatalogueBuilt();
         // Adding a known folder again acts as a refresh: the id stays, but the cached block goes
         // and the catalogue must be rebuilt. A repeated url, below, leaves the catalogue as it
         // is.
         EXPECT_EQ(addFolderResource("/films"), id);
         EXPECT_EQ(folderCount(), 1u);
         EXPECT_TRUE(cachedBlockEmpty(id));
         EXPECT_TRUE(catalogueStale());
       }},
      {"paths match byte for byte: a trailing slash is another path",
       [] {
         // The two arguments may be evaluated in either order; that is harmless, since only the
         // difference of the ids is checked.
         EXPECT_NE(addFolderResource("/films"), addFolderResource("/films/"));
         EXPECT_EQ(folderCount(), 2u);
       }},
      {"duplicate url returns the first id and keeps the catalogue",
       [] {
         const uint32_t id = addUrlResource("http://a/v.mp4");
         markCatalogueBuilt();
         EXPECT_EQ(addUrlResource("http://a/v.mp4"), id);
         EXPECT_EQ(urlCount(), 1u);
         EXPECT_FALSE(catalogueStale());
       }},
      {"modify url: new text, empty text and unknown id",
       [] {
         const uint32_t id = addUrlResource("http://a");
         markCatalogueBuilt();
         modifyUrlResource(id, "");
         // The only id in use is 0, so id + 7 is 7 and matches no url. Both calls come before the
         // check, so it fails if either marks the catalogue stale.
         modifyUrlResource(id + 7, "http://other");
         EXPECT_FALSE(catalogueStale());
         modifyUrlResource(id, "http://b");
         EXPECT_TRUE(catalogueStale());
         MutexLock lock(resourcesMutex);
         EXPECT_EQ(urlResources->front().url, "http://b");
       }},
      {"modified server keeps its id and takes every field, an empty url too",
       [] {
         const uint32_t id = addMediaServer(1, "nas", "10.0.0.2", 445, "WG", "u", "p");
         markCatalogueBuilt();
         // Unlike addMediaServer, which refuses an empty url, a modification stores the empty
         // texts as given.
         modifyMediaServer(id, 4, "dav", "", 80, "", "", "");
         EXPECT_TRUE(catalogueStale());
         {
           MutexLock lock(resourcesMutex);
           const MediaServerResource& s = mediaServers->front();
           EXPECT_EQ(s.id, id);
           EXPECT_EQ(s.protocol, 4);
           EXPECT_EQ(s.name, "dav");
           EXPECT_EQ(s.url, "");
           EXPECT_EQ(s.port, 80);
           EXPECT_EQ(s.user, "");
         }
         // The inner scope has released resourcesMutex by now; serverCount locks it again.
         removeResource(id);
         EXPECT_EQ(serverCount(), 0u);
       }},
      {"modify of an unknown server changes nothing",
       [] {
         addMediaServer(1, "nas", "10.0.0.2", 445, "WG", "", "");
         markCatalogueBuilt();
         modifyMediaServer(99, 4, "dav", "x", 80, "", "", "");
         EXPECT_FALSE(catalogueStale());
       }},
      {"remove unknown id changes nothing",
       [] {
         addFolderResource("/a");
         addUrlResource("http://b");
         markCatalogueBuilt();
         removeResource(1234);
         EXPECT_EQ(folderCount() + urlCount(), 2u);
         EXPECT_FALSE(catalogueStale());
       }},
      {"remove keeps the order of the others",
       [] {
         addUrlResource("http://0");
         const uint32_t middle = addUrlResource("http://1");
         addUrlResource("http://2");
         removeResource(middle);
         MutexLock lock(resourcesMutex);
         // ASSERT leaves the case here if the size is wrong, before the indexing below could run
         // past the end.
         ASSERT_EQ(urlResources->size(), 2u);
         EXPECT_EQ((*urlResources)[0].url, "http://0");
         EXPECT_EQ((*urlResources)[1].url, "http://2");
       }},
      {"refresh of a url id changes nothing; of a folder id empties its block",
       [] {
         const uint32_t folder = addFolderResource("/films");
         const uint32_t url = addUrlResource("http://a");
         fillCachedBlock(folder);
         markCatalogueBuilt();
         // Ids are shared by all kinds: the folder has 0 and the url 1, so this id finds no folder
         // to refresh.
         refreshFolderResource(url);
         EXPECT_FALSE(catalogueStale());
         EXPECT_FALSE(cachedBlockEmpty(folder));
         refreshFolderResource(folder);
         EXPECT_TRUE(catalogueStale());
         EXPECT_TRUE(cachedBlockEmpty(folder));
       }},
      {"ids are never reused after a removal",
       [] {
         const uint32_t first = addUrlResource("http://a");
         removeResource(first);
         // The list is empty again, yet the counter goes on: id 0 was removed and the same url now
         // gets 1.
         EXPECT_EQ(addUrlResource("http://a"), first + 1);
       }},
  };
  for (const RegistryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Failures inside the child reach this process only through the result, where 0 means that the
    // case passed.
    EXPECT_EQ(test::inChildProcess(c.run), 0);
  }
}

// Each case starts in its own child with the name "Mac" and a clear announceDirty; dirty is the
// flag expected after the change.
TEST(SettingsTest, SetterDirtyFlags) {
  const struct {
    const char* name;
    std::function<void()> change;
    bool dirty;
  } cases[] = {
      {"deletable 0 to 1", [] { setDeletable(1); }, true},
      {"deletable 1 twice: only the first marks", [] {
         setDeletable(1);
         // Clears the mark left by the first call, so that the flag shows the second call alone.
         announceDirty = false;
         setDeletable(1);
       }, false},
      {"deletable unchanged at 0", [] { setDeletable(0); }, false},
      {"empty name is ignored", [] { setSelfName(""); }, false},
      {"same name", [] { setSelfName("Mac"); }, false},
      {"new name", [] { setSelfName("Studio"); }, true},
      {"same empty password", [] { setPassword(""); }, false},
      {"new password", [] { setPassword("abc123"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::inChildProcess([&] {
                {
                  // The name is written directly, so the case does not depend on the setter it
                  // tests. The lock is released before the change runs.
                  MutexLock lock(settingsMutex);
                  *selfName = "Mac";
                }
                announceDirty = false;
                c.change();
                EXPECT_EQ(announceDirty.load(), c.dirty);
              }),
              0);
  }
}

// Runs in the test process itself, so the first isDeletable check needs a process in which
// deletion has not been allowed yet.
TEST(SettingsTest, ValuesReadBack) {
  setSelfName("Living room");
  // An empty name is ignored, so the earlier one must read back; an empty password, below, does
  // take effect.
  setSelfName("");
  EXPECT_EQ(getSelfName(), "Living room");
  setPassword("secret");
  EXPECT_EQ(getPassword(), "secret");
  // The calls above may have set the flag; cleared here, it shows only what clearing the password
  // does.
  announceDirty = false;
  setPassword("");  // an empty text clears a password
  EXPECT_EQ(getPassword(), "");
  EXPECT_TRUE(announceDirty.load());
  EXPECT_FALSE(isDeletable());
  setDeletable(1);
  EXPECT_TRUE(isDeletable());
  // A negative value counts as not deletable, not as any nonzero value would.
  setDeletable(-3);
  EXPECT_FALSE(isDeletable());
}

}  // namespace
}  // namespace pontabo
