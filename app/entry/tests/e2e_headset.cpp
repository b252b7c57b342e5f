// A test headset for the end-to-end test of the whole application, driven line by line on
// standard input; it answers each command with "ok" or "fail <why>" on standard output. It
// connects from the second ("headset") network namespace of netns-run to the engine that the
// running application started, and hears the announcement there.
//
//   connect GUID NAME SECONDS    connect to port 20330 (a new session) and send the hello
//   url TEXT SECONDS             a catalogue lists the URL TEXT
//   server NAME SECONDS          a catalogue lists a media server named NAME
//   banned SECONDS               the banned notice arrives
//   announce PASSWORD|- DELETABLE SECONDS
//                                an announcement carries that password ("-": none) and
//                                allow-delete flag (0 or 1)
//   disconnect                   close the session (the headset closes first, so the engine's
//                                port is free again at once when the application restarts)
//   quit

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "catalogue_decoder.h"
#include "records.h"
#include "support/announcement_decoder.h"
#include "support/headset_receiver.h"
#include "support/test_headset.h"

using namespace pontabo::test;

namespace {

using Clock = std::chrono::steady_clock;

class Watcher {
 public:
  // Retries for a while: a freshly started engine listens once its listener has bound.
  std::string connect(const std::string& guid, const std::string& name, int seconds) {
    headset_.reset();
    latest_.reset();
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    std::string failure;
    while (Clock::now() < deadline) {
      try {
        headset_ = std::make_unique<TestHeadset>(uint16_t{20330});
        headset_->hello(guid, name);
        return "ok";
      } catch (const std::exception& error) {
        failure = error.what();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
    }
    return "fail " + failure;
  }

  // Reads frames until `seen` holds for the latest catalogue (checked first) or a banned
  // notice is wanted and comes.
  std::string disconnect() {
    headset_.reset();
    return "ok";
  }

  template <typename Seen>
  std::string awaitCatalogue(Seen seen, int seconds, const std::string& what) {
    if (!headset_) return "fail not connected";
    if (latest_ && seen(*latest_)) return "ok";
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      const auto frame = headset_->readFrame(500);
      if (!frame || frame->type != pontabo::kMessageCatalogue) continue;
      latest_ = decodeCatalogue(frame->bytes);
      if (seen(*latest_)) return "ok";
    }
    return "fail no catalogue with " + what;
  }

  std::string awaitBanned(int seconds) {
    if (!headset_) return "fail not connected";
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      const auto frame = headset_->readFrame(500);
      if (frame && frame->type == pontabo::kMessageBannedNotice) return "ok";
      if (frame && frame->type == pontabo::kMessageCatalogue)
        latest_ = decodeCatalogue(frame->bytes);
    }
    return "fail no banned notice";
  }

  std::string awaitAnnouncement(const std::string& password, int deletable, int seconds) {
    HeadsetReceiver receiver;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    std::string last = "none";
    while (Clock::now() < deadline) {
      const auto datagram = receiver.receive(std::chrono::milliseconds(500));
      if (!datagram) continue;
      const auto announcement = decodeAnnouncement(datagram->bytes);
      if (!announcement) continue;
      if (announcement->password == password && announcement->deletable == deletable) return "ok";
      last = "password '" + announcement->password + "' deletable " +
             std::to_string(announcement->deletable);
    }
    return "fail last announcement: " + last;
  }

 private:
  std::unique_ptr<TestHeadset> headset_;
  std::optional<DecodedCatalogue> latest_;
};

}  // namespace

int main() {
  Watcher watcher;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string answer;
    try {
      if (command == "connect") {
        std::string guid, name;
        int seconds = 0;
        words >> guid >> name >> seconds;
        answer = watcher.connect(guid, name, seconds);
      } else if (command == "url" || command == "server") {
        std::string text;
        int seconds = 0;
        words >> text >> seconds;
        if (command == "url") {
          answer = watcher.awaitCatalogue(
              [&](const DecodedCatalogue& c) {
                return std::find(c.urls.begin(), c.urls.end(), text) != c.urls.end();
              },
              seconds, "URL " + text);
        } else {
          answer = watcher.awaitCatalogue(
              [&](const DecodedCatalogue& c) {
                return std::any_of(c.servers.begin(), c.servers.end(),
                                   [&](const DecodedServer& s) { return s.name == text; });
              },
              seconds, "server " + text);
        }
      } else if (command == "banned") {
        int seconds = 0;
        words >> seconds;
        answer = watcher.awaitBanned(seconds);
      } else if (command == "announce") {
        std::string password;
        int deletable = 0, seconds = 0;
        words >> password >> deletable >> seconds;
        answer = watcher.awaitAnnouncement(password == "-" ? "" : password, deletable, seconds);
      } else if (command == "disconnect") {
        answer = watcher.disconnect();
      } else if (command == "quit") {
        return 0;
      } else {
        answer = "fail unknown command " + command;
      }
    } catch (const std::exception& error) {
      answer = std::string("fail ") + error.what();
    }
    std::cout << answer << std::endl;
  }
  return 0;
}
