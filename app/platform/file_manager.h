#pragma once

// Showing files in the desktop's file manager.
//
// revealInFileManager() asks the file manager over the session D-Bus
// (org.freedesktop.FileManager1, ShowItems) to open a window with the item selected. When no
// file manager answers (no such service, an error reply or no bus), the folder that holds the
// item is opened as a URL instead, so the user still sees where it lies. The call returns at
// once; the answer is handled later on the calling thread's event loop. Main thread only.

#include <QString>

namespace pontabo {

// `path`: a file-system path, absolute; it need not exist.
void revealInFileManager(const QString& path);

// The D-Bus names of the service, for the tests that stand in for a file manager.
inline constexpr const char* kFileManagerService = "org.freedesktop.FileManager1";
inline constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
inline constexpr const char* kFileManagerInterface = "org.freedesktop.FileManager1";

}  // namespace pontabo
