// Feeds arbitrary bytes to one connection as a whole session: the first receive is read as
// the hello (its length chosen by the input's second byte; bytes after the hello in it are
// dropped, as the receiver drops them), the rest as the device's requests in receives whose
// size the first byte chooses, until the stream breaks; then the connection ends. A shared
// folder lists two real files (path ids 1 and 2) that may be opened and deleted; a deleted
// one is written again before the next input.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "device.h"
#include "engine.h"
#include "fuzz_support.h"
#include "listed_files.h"
#include "path_ids.h"
#include "session_protocol.h"

namespace {

using namespace pontabo;

struct SharedFiles {
  std::string dir;
  std::vector<std::string> paths;
};

const SharedFiles& sharedFiles();

void removeSharedFiles() {
  for (const std::string& path : sharedFiles().paths) ::unlink(path.c_str());
  ::rmdir(sharedFiles().dir.c_str());
}

void writeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const char bytes[] = "not really a film";
  (void)::write(fd, bytes, sizeof bytes);
  ::close(fd);
}

const SharedFiles& sharedFiles() {
  // Never destroyed: removeSharedFiles runs at exit, after the statics are gone.
  static const SharedFiles& files = *[] {
    auto* made = new SharedFiles();
    char dir[] = "/tmp/pontabo-fuzz-session-XXXXXX";
    if (::mkdtemp(dir) == nullptr) std::abort();
    made->dir = dir;
    const uint32_t resource = addFolderResource(dir);
    ListedFiles listed;
    for (const char* name : {"/clip.mp4", "/film.mkv"}) {
      made->paths.push_back(std::string(dir) + name);
      writeFile(made->paths.back());
      listed.emplace(getPathId(made->paths.back()), resource);
    }
    publishListedFiles(listed);
    addUrlResource("http://a");
    setDeletable(1);
    std::atexit(removeSharedFiles);
    return made;
  }();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  for (const std::string& path : sharedFiles().paths) {
    if (::access(path.c_str(), F_OK) != 0) writeFile(path);
  }
  addUrlResource("http://a");  // RemoveUrls may have taken it
  const size_t step = 1 + data[0] % 64;
  const size_t helloBytes = std::min<size_t>(size - 2, 1 + size_t{data[1]} * 4);
  const Hello hello = parseHello(data + 2, helloBytes);
  if (hello.magic != kHelloMagic) return 0;  // the connection is closed unread
  if (hello.guid.size() + hello.name.size() > helloBytes) __builtin_trap();
  Device* device = nullptr;
  {
    MutexLock lock(devicesMutex);
    device = &fuzz::emptiedDevice();
    device->guid = hello.guid;
    device->name = hello.name;
  }
  const size_t at = 2 + helloBytes;
  fuzz::receiveRequests(*device, data + at, size - at, step, true);
  MutexLock lock(devicesMutex);
  disconnectDevice(device, false);
  return 0;
}
