// Catalogue benchmark: one full build of a large folder's catalogue block against
// `find <root> -type f` over the same warm tree, and the publication's comparison of a new
// catalogue with the published one. Opens no sockets.
//
//   catalogue_bench [base directory (default /tmp)] [--keep] [--tree DIR] [--runs N]
//
// Generates 100,000 files in 5,000 directories (70% with media extensions, mixed depths)
// below a fresh directory in the base, warms both, then times five runs of each and prints
// the medians, their ratio, files per second and the peak resident memory. The untimed first
// build, which also hands out the path ids, is shown on its own. Then the block's catalogue
// message is published and the same message published again once per run, timing the
// comparison that finds it unchanged (every byte read: the dearest case). --keep leaves the
// tree in place; --tree times an existing tree (one that --keep left) and leaves it alone;
// --runs sets the number of timed runs.

#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "catalogue.h"
#include "folder_block.h"
#include "media_extensions.h"

extern char** environ;

namespace {

constexpr int kDirectories = 5000;
constexpr int kFiles = 100000;
constexpr int kDefaultRuns = 5;

const char* const kMediaNames[] = {"mp4", "mkv", "MP4", "avi", "mov", "ts", "m4v", "webm", "srt"};
const char* const kOtherNames[] = {"txt", "jpg", "nfo", "png"};

bool makeTree(const std::string& root) {
  std::mt19937 random(20330);
  std::vector<std::string> dirs{root};
  for (int d = 1; d < kDirectories; ++d) {
    // A random earlier directory as parent gives a tree of mixed depths (about 9 on average).
    const std::string& parent = dirs[random() % dirs.size()];
    dirs.push_back(parent + "/dir" + std::to_string(d));
    if (::mkdir(dirs.back().c_str(), 0755) != 0) return false;
  }
  for (int f = 0; f < kFiles; ++f) {
    const bool media = random() % 100 < 70;
    const char* ext = media ? kMediaNames[random() % std::size(kMediaNames)]
                            : kOtherNames[random() % std::size(kOtherNames)];
    const std::string path =
        dirs[static_cast<size_t>(f % kDirectories)] + "/clip_" + std::to_string(f) + "." + ext;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Sparse: sizes without writing data.
    const bool sized = ::ftruncate(fd, static_cast<off_t>(random() % (1 << 30))) == 0;
    ::close(fd);
    if (!sized) return false;
  }
  return true;
}

int removeEntry(const char* path, const struct stat*, int, FTW*) { return ::remove(path); }

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double runFind(const std::string& root) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string rootArg = root;
  char findName[] = "find";
  char typeOption[] = "-type";
  char typeFile[] = "f";
  char* argv[] = {findName, rootArg.data(), typeOption, typeFile, nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "cannot run find\n");
    std::exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = secondsSince(start);
  posix_spawn_file_actions_destroy(&actions);
  return seconds;
}

struct BuildResult {
  double seconds = 0;
  size_t blockBytes = 0;
  size_t files = 0;
};

BuildResult runBuild(const std::string& root, const std::vector<std::string>& extensions) {
  std::vector<uint32_t> fileIds;
  const auto start = std::chrono::steady_clock::now();
  const pontabo::v4MemWrite block = pontabo::buildFolderBlock(root, extensions, &fileIds);
  return {secondsSince(start), block.bytes().size(), fileIds.size()};
}

// The catalogue message of one folder block, as a pass frames it.
std::vector<uint8_t> catalogueOf(const std::string& root,
                                 const std::vector<std::string>& extensions) {
  pontabo::CatalogueSnapshot snapshot;
  snapshot.folders.emplace_back();
  snapshot.folders.back().path = root;
  snapshot.folders.back().cachedBlock = pontabo::buildFolderBlock(root, extensions, nullptr);
  return pontabo::buildCatalogueFrame(snapshot);
}

// Publishes a message equal to the published one: the comparison reads every byte and flags
// nobody. The copy is made outside the timing.
double runPublishUnchanged(const std::vector<uint8_t>& frame) {
  std::vector<uint8_t> copy = frame;
  const auto start = std::chrono::steady_clock::now();
  pontabo::publishCatalogue(std::move(copy));
  return secondsSince(start);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = "/tmp";
  bool keep = false;
  std::string root;
  int runs = kDefaultRuns;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep") == 0) {
      keep = true;
    } else if (std::strcmp(argv[i], "--tree") == 0 && i + 1 < argc) {
      root = argv[++i];
      keep = true;
    } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      base = argv[i];
    }
  }
  if (root.empty()) {
    root = base + "/pontabo-catalogue-bench-XXXXXX";
    if (::mkdtemp(root.data()) == nullptr) {
      std::perror("mkdtemp");
      return 1;
    }
    std::printf("tree: %s (%d files in %d directories)\n", root.c_str(), kFiles, kDirectories);
    std::fflush(stdout);
    if (!makeTree(root)) {
      std::perror("generating the tree");
      return 1;
    }
  } else {
    std::printf("tree: %s (existing)\n", root.c_str());
  }

  std::vector<std::string> extensions = pontabo::mediaExtensionsInBuildOrder();
  pontabo::sortByteWise(extensions);

  runFind(root);  // warm the tree for both
  // The first build also gives every listed path its id; the timed ones find them.
  const BuildResult first = runBuild(root, extensions);
  std::vector<double> findTimes;
  std::vector<double> buildTimes;
  BuildResult last;
  for (int run = 0; run < runs; ++run) {
    findTimes.push_back(runFind(root));
    last = runBuild(root, extensions);
    buildTimes.push_back(last.seconds);
  }
  const double find = median(findTimes);
  const double build = median(buildTimes);

  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("catalogue block build: %.1f ms (median of %d), %zu media files listed, %zu bytes\n",
              build * 1000, runs, last.files, last.blockBytes);
  std::printf("first build (new ids): %.1f ms\n", first.seconds * 1000);
  std::printf("find -type f:          %.1f ms (median of %d)\n", find * 1000, runs);
  std::printf("ratio build / find:    %.2f\n", build / find);
  std::printf("files per second:      %.0f (of %d files examined)\n", kFiles / build, kFiles);
  std::printf("peak resident memory:  %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024);
  std::fflush(stdout);

  // After the memory figure: the message and its copies are held only for this.
  const std::vector<uint8_t> frame = catalogueOf(root, extensions);
  pontabo::publishCatalogue(frame);
  std::vector<double> compareTimes;
  for (int run = 0; run < runs; ++run) compareTimes.push_back(runPublishUnchanged(frame));
  std::printf("unchanged publication: %.2f ms (median of %d), %zu-byte message compared\n",
              median(compareTimes) * 1000, runs, frame.size());

  if (!keep) ::nftw(root.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS);
  return 0;
}
