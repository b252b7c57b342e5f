#pragma once

// The engine's events on their way to the application.
//
// The application's handler is kept here; forwardEngineEvent is the function that the
// engine calls (setEngineCallback). It runs on the receiver thread while the engine holds
// resourcesMutex.

#include <cstdint>
#include <functional>

namespace pontabo::bridge {

using EventHandler = std::function<void(int32_t event, int32_t value)>;

// Replaces the kept handler (an empty one keeps none). The handler kept before is released
// here, or, when an event is being delivered to it at this moment, by that delivery once it
// returns. Never blocks for longer than another thread takes to copy a pointer.
void setEventHandler(EventHandler handler);

// Calls the kept handler with (event, value); does nothing when none is kept.
void forwardEngineEvent(int32_t event, int32_t value);

}  // namespace pontabo::bridge
