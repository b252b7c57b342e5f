#pragma once

// Whether a file's bytes are in the page cache, asked without reading them.

#include <cstddef>
#include <cstdint>

namespace pontabo::platform {

// true when every page of the file's `size` bytes from `offset` on is in the page cache; false
// when one is not, or when the kernel cannot tell. The pages are neither read nor touched.
bool rangeCached(int fd, int64_t offset, size_t size);
// true when the kernel tells that some page of the range is not in the page cache; false when
// every page is, or when it cannot tell.
bool rangeUncached(int fd, int64_t offset, size_t size);

}  // namespace pontabo::platform
