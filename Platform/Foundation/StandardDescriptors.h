#pragma once

namespace platform {

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that the app was started without (for reading on
// 0, for writing on 1 and 2), so that no file the app opens later takes a standard stream's place: the launch
// silences standard output and standard error by reopening them, which would close that file. First thing in main,
// before anything is opened.
void openClosedStandardDescriptors();

} // namespace platform
