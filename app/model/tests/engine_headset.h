#pragma once

// A headset's view of the running engine, for the tests that start it under netns-run: the
// announcements it hears in the headset namespace and a session on the engine's TCP port.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CppWrapper.h"
#include "support/announcement_decoder.h"
#include "support/headset_receiver.h"
#include "support/test_headset.h"

namespace pontabo::test {

// The first announcement heard within about 12 s that satisfies `wanted`; else the last one
// heard, or nothing when none came.
inline std::optional<Announcement> announcementWhere(
    const std::function<bool(const Announcement&)>& wanted) {
  HeadsetReceiver receiver;
  std::optional<Announcement> last;
  const auto deadline = Clock::now() + std::chrono::seconds(12);
  while (Clock::now() < deadline) {
    const auto datagram = receiver.receive(Millis(500));
    if (!datagram) continue;
    const auto heard = decodeAnnouncement(datagram->bytes);
    if (!heard) continue;
    last = heard;
    if (wanted(*last)) break;
  }
  return last;
}

// The next announcement a headset hears.
inline std::optional<Announcement> nextAnnouncement() {
  return announcementWhere([](const Announcement&) { return true; });
}

// A headset on the engine's own TCP port whose hello the engine has taken; nullptr when the
// engine did not list it within 10 s.
inline std::unique_ptr<TestHeadset> greetedHeadset(const std::string& guid) {
  auto headset = std::make_unique<TestHeadset>(uint16_t{20330});
  headset->hello(guid);
  const bool listed = waitUntil(
      [&] { return CppWrapper().GetAllDeviceGuid().contains(QString::fromStdString(guid)); },
      10000);
  return listed ? std::move(headset) : nullptr;
}

}  // namespace pontabo::test
