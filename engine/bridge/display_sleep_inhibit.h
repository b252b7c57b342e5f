#pragma once

// Keeping the display awake on a Linux desktop: the session bus's screen-saver service
// (org.freedesktop.ScreenSaver), whose Inhibit call returns a cookie that UnInhibit gives
// back. Without a session bus, or without the service, nothing is inhibited and the calls
// fail quietly.

#include <QString>

#include <cstdint>

namespace pontabo::bridge {

// Inhibit(application, reason). The cookie, or 0 when the call failed.
uint32_t inhibitDisplaySleep(const QString& application, const QString& reason);

// UnInhibit(cookie). true when the service answered without an error.
bool releaseDisplaySleep(uint32_t cookie);

}  // namespace pontabo::bridge
