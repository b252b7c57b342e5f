#pragma once

// The machine's host name as the kernel holds it (the kernel.hostname setting).

#include <optional>
#include <string>

namespace pontabo::platform {

// The kernel's host name, or nothing when it cannot be read.
std::optional<std::string> readKernelHostName();

}  // namespace pontabo::platform
