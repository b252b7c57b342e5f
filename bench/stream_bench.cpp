// Streaming benchmark: one headset, then four, each downloading a 1 GiB file through the
// engine's receiver, sender and reader threads while widening its window as it goes; then one
// headset downloading a 1 GiB file whose pages are not cached; then the cached file served by
// nginx (sendfile on) and fetched with curl, for comparison.
//
// Opens sockets: run it only inside private namespaces,
//   engine/tests/support/netns-run build/dev/bench/stream_bench [base dir, default /tmp]
// Prints per run: MiB/s, CPU seconds per GiB of the engine (all its threads, and each of its
// receiver, sender and reader threads) or of nginx's worker, peak resident memory of the
// engine.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "archive.h"
#include "engine.h"
#include "frame.h"
#include "listed_files.h"
#include "path_ids.h"
#include "threads.h"

namespace {

using namespace pontabo;
constexpr int64_t kMiB = 1048576;
constexpr int64_t kFileBytes = 1024 * kMiB;
// More than loopback's socket buffers hold, so that the window, not the buffering, paces the
// reader only when the headset really falls behind.
constexpr int64_t kWindowAhead = 32 * kMiB;
constexpr uint16_t kNginxPort = 18080;
constexpr int kNginxRounds = 4;

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Stands in for the listener thread: accepted connections become pending connections, with
// the socket options the listener gives them.
void acceptLoop(int listenFd, const std::atomic<bool>* stop) {
  while (!stop->load()) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int fd = accept(listenFd, reinterpret_cast<sockaddr*>(&peer), &length);
    if (fd < 0) continue;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    const int buffer = 2097152;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    MutexLock lock(pendingMutex);
    pendingConnections->push_back(PendingConnection{fd, "127.0.0.1", peer, peer.sin_port});
  }
}

void sendAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) _exit(3);
    done += static_cast<size_t>(n);
  }
}

std::vector<uint8_t> request(uint32_t type, const std::function<void(v4MemWrite&)>& body) {
  v4MemWrite arc;
  uint32_t magic = 0x0759E6AA;
  int32_t length = 0;
  arc.Serialize(magic);
  arc.Serialize(length);
  arc.Serialize(type);
  body(arc);
  const auto total = static_cast<int32_t>(arc.GetPosition() - 8);
  arc.patch(4, &total, sizeof total);
  return arc.takeBytes();
}

bool readExact(int fd, uint8_t* into, size_t size) {
  while (size > 0) {
    const ssize_t n = recv(fd, into, size, 0);
    if (n <= 0) return false;
    into += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// One headset, in a child process: hello, catalogue, OpenFile, then FileData messages until
// the whole file has arrived, widening the window after each.
[[noreturn]] void headset(uint16_t port, int index, int32_t pathId) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = loopback(port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) _exit(2);
  v4MemWrite hello;
  uint32_t magic = 0xD43785B1;
  std::string guid = "bench-" + std::to_string(index);
  std::string name = "Bench";
  hello.Serialize(magic);
  transferString(hello, guid);
  transferString(hello, name);
  sendAll(fd, hello.takeBytes());

  std::vector<uint8_t> buffer(static_cast<size_t>(2 * kMiB));
  uint8_t header[16];
  if (!readExact(fd, header, 16)) _exit(4);  // the catalogue
  int32_t length = 0;
  std::memcpy(&length, header + 4, 4);
  if (!readExact(fd, buffer.data(), static_cast<size_t>(length - 8))) _exit(4);

  sendAll(fd, request(0xE185611E, [&](v4MemWrite& arc) {
            uint64_t id = 1;
            int32_t path = pathId, priority = 0, unused = 0;
            arc.Serialize(id);
            arc.Serialize(path);
            arc.Serialize(priority);
            arc.Serialize(unused);
          }));
  int64_t received = 0;
  while (received < kFileBytes) {
    if (!readExact(fd, header, 16)) _exit(5);
    std::memcpy(&length, header + 4, 4);
    if (!readExact(fd, buffer.data(), static_cast<size_t>(length - 8))) _exit(5);
    int32_t count = 0;
    std::memcpy(&count, buffer.data() + 16, 4);
    received += count;
    sendAll(fd, request(0xF9829890, [&](v4MemWrite& arc) {
              uint64_t id = 1;
              int32_t seek = 0;
              int64_t pos = 0, end = received + kWindowAhead;
              arc.Serialize(id);
              arc.Serialize(seek);
              arc.Serialize(pos);
              arc.Serialize(end);
            }));
  }
  close(fd);
  _exit(0);
}

void waitAll(const std::vector<pid_t>& children) {
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "headset failed (%d)\n", status);
      std::exit(1);
    }
  }
}

double processCpuSeconds(const std::vector<pid_t>& pids);

// The engine's threads by name, so that a run can say where its CPU time went.
struct EngineThread {
  const char* name;
  std::atomic<pid_t> tid{0};
};
EngineThread engineThreads[] = {{"receiver", {}}, {"sender", {}}, {"reader", {}}};

template <typename Run>
std::thread startEngineThread(EngineThread& thread, Run run, ThreadFlag* running) {
  return std::thread([&thread, run, running] {
    thread.tid.store(static_cast<pid_t>(::gettid()));
    run(&stopFlag, running);
  });
}

double engineRun(uint16_t port, int headsets, int32_t pathId, const char* label) {
  std::vector<double> threadCpuBefore;
  for (const EngineThread& thread : engineThreads) {
    threadCpuBefore.push_back(processCpuSeconds({thread.tid.load()}));
  }
  const double cpuBefore = cpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> children;
  for (int i = 0; i < headsets; ++i) {
    const pid_t pid = fork();
    if (pid == 0) headset(port, i, pathId);
    children.push_back(pid);
  }
  waitAll(children);
  const double wall = seconds(std::chrono::steady_clock::now() - start);
  const double cpu = cpuSeconds() - cpuBefore;
  const double gib = static_cast<double>(headsets) * static_cast<double>(kFileBytes) /
                     static_cast<double>(1024 * kMiB);
  const double mibPerSecond = gib * 1024 / wall;
  std::printf("engine  %d headset(s)%s: %7.1f MiB/s  %5.3f CPU s/GiB  peak RSS %ld MiB\n",
              headsets, label, mibPerSecond, cpu / gib, peakRssMiB());
  std::printf("       of which");
  for (size_t i = 0; i < std::size(engineThreads); ++i) {
    const double threadCpu = processCpuSeconds({engineThreads[i].tid.load()}) - threadCpuBefore[i];
    std::printf(" %s %5.3f", engineThreads[i].name, threadCpu / gib);
  }
  std::printf(" s/GiB\n");
  return cpu / gib;
}

// CPU seconds that the processes (or threads) `pids` have run, from the scheduler's
// nanosecond count.
double processCpuSeconds(const std::vector<pid_t>& pids) {
  double total = 0;
  for (pid_t pid : pids) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double nanoseconds = 0;
    in >> nanoseconds;
    total += nanoseconds / 1e9;
  }
  return total;
}

// nginx's worker processes: the children of its master.
std::vector<pid_t> nginxWorkers(pid_t master) {
  std::ifstream in("/proc/" + std::to_string(master) + "/task/" + std::to_string(master) +
                   "/children");
  std::vector<pid_t> workers;
  pid_t pid = 0;
  while (in >> pid) workers.push_back(pid);
  return workers;
}

// `downloads` at once, kNginxRounds times over, so that the CPU figure covers several GiB.
double nginxRun(int downloads, pid_t master) {
  const std::vector<pid_t> workers = nginxWorkers(master);
  const double cpuBefore = processCpuSeconds(workers);
  const auto start = std::chrono::steady_clock::now();
  const std::string url = "http://127.0.0.1:" + std::to_string(kNginxPort) + "/film.mkv";
  for (int round = 0; round < kNginxRounds; ++round) {
    std::vector<pid_t> children;
    for (int i = 0; i < downloads; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        execlp("curl", "curl", "-sf", "-o", "/dev/null", url.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
      }
      children.push_back(pid);
    }
    waitAll(children);
  }
  const double wall = seconds(std::chrono::steady_clock::now() - start);
  const double cpu = processCpuSeconds(workers) - cpuBefore;
  const double gib = downloads * kNginxRounds;
  const double mibPerSecond = gib * 1024.0 / wall;
  std::printf("nginx   %d download(s): %7.1f MiB/s  %5.3f CPU s/GiB\n", downloads,
              mibPerSecond, cpu / gib);
  return cpu / gib;
}

pid_t startNginx(const std::string& dir) {
  const std::string conf = dir + "/nginx.conf";
  std::ofstream out(conf);
  out << "worker_processes 1;\npid " << dir << "/nginx.pid;\nerror_log " << dir
      << "/error.log;\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n"
      << "  sendfile on;\n  client_body_temp_path " << dir << "/body;\n  proxy_temp_path "
      << dir << "/proxy;\n  fastcgi_temp_path " << dir << "/fastcgi;\n  uwsgi_temp_path " << dir
      << "/uwsgi;\n  scgi_temp_path " << dir << "/scgi;\n  server {\n    listen 127.0.0.1:"
      << kNginxPort << ";\n    root " << dir << ";\n  }\n}\n";
  out.close();
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("nginx", "nginx", "-e", (dir + "/error.log").c_str(), "-p", dir.c_str(), "-c",
           conf.c_str(), "-g", "daemon off;", static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 100; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(kNginxPort);
    const bool up = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (up) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::fprintf(stderr, "nginx did not start\n");
  std::exit(1);
}

// A file of kFileBytes with data on disk (not sparse), none of its pages cached.
bool writeUncachedFile(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::vector<uint8_t> block(static_cast<size_t>(kMiB));
  for (int64_t written = 0; written < kFileBytes; written += kMiB) {
    for (size_t i = 0; i < block.size(); i += 4096) block[i] = static_cast<uint8_t>(written / kMiB + 1);
    if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) return false;
  }
  const bool ok = fdatasync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  close(fd);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("PONTABO_HEADSET_NETNS") == nullptr) {
    std::fprintf(stderr, "run under engine/tests/support/netns-run\n");
    return 1;
  }
  const std::filesystem::path base =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
  std::string dir = (base / "pontabo-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return 1;
  chmod(dir.c_str(), 0755);  // nginx's worker drops its privileges
  const std::string film = dir + "/film.mkv";
  {
    const int fd = open(film.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, kFileBytes) != 0) return 1;  // sparse: no disk used
    close(fd);
  }
  // Every run but the cold one, nginx's too, reads the file from the page cache: the figures
  // are the servers' own cost, not the first read of a file's pages.
  {
    std::ifstream in(film, std::ios::binary);
    std::vector<char> block(static_cast<size_t>(kMiB));
    while (in.read(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  const std::string coldFilm = dir + "/cold.mkv";
  if (!writeUncachedFile(coldFilm)) {
    std::fprintf(stderr, "cannot write %s\n", coldFilm.c_str());
    return 1;
  }

  const int listenFd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = loopback(0);
  bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  listen(listenFd, 16);
  sockaddr_in bound{};
  socklen_t boundLength = sizeof bound;
  getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
  const uint16_t port = ntohs(bound.sin_port);

  const uint32_t resource = addFolderResource(dir);
  const auto pathId = static_cast<int32_t>(getPathId(film));
  const auto coldPathId = static_cast<int32_t>(getPathId(coldFilm));
  publishListedFiles(
      {{static_cast<uint32_t>(pathId), resource}, {static_cast<uint32_t>(coldPathId), resource}});
  {
    v4MemWrite arc;
    beginFrame(arc, kMessageCatalogue);
    finishFrame(arc);
    MutexLock lock(catalogueMutex);
    *catalogueFrame = arc.takeBytes();
    *bannedNoticeFrame = buildBannedNoticeFrame();
  }

  std::atomic<bool> stopAccepting{false};
  std::thread acceptor(acceptLoop, listenFd, &stopAccepting);
  std::vector<std::thread> threads;
  threads.push_back(startEngineThread(engineThreads[0], runReceiveThread, &receiveThreadRunning));
  threads.push_back(startEngineThread(engineThreads[1], runSendThread, &sendThreadRunning));
  threads.push_back(startEngineThread(engineThreads[2], runReadThread, &readThreadRunning));
  while (engineThreads[2].tid.load() == 0 || engineThreads[1].tid.load() == 0 ||
         engineThreads[0].tid.load() == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::printf("design ceiling of one reader thread: about 100 MiB/s\n");
  const double one = engineRun(port, 1, pathId, "");
  const double four = engineRun(port, 4, pathId, "");
  engineRun(port, 1, coldPathId, ", cold cache");

  stopFlag.store(1);
  for (std::thread& thread : threads) thread.join();
  stopAccepting.store(true);
  shutdown(listenFd, SHUT_RDWR);
  acceptor.join();
  close(listenFd);

  const pid_t nginx = startNginx(dir);
  const double nginxOne = nginxRun(1, nginx);
  const double nginxFour = nginxRun(4, nginx);
  kill(nginx, SIGTERM);
  waitpid(nginx, nullptr, 0);
  std::printf("CPU per GiB, engine / nginx: %.2f with 1, %.2f with 4\n", one / nginxOne,
              four / nginxFour);
  std::filesystem::remove_all(dir);
  return 0;
}
