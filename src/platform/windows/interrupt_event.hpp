// Windows only: the event the console control handler sets when an interrupt comes
// while the outputs are settled (a watcher between runs), so the file watcher's wait
// ends.
#pragma once

#include <windows.h>

namespace zem {

HANDLE interruptEvent();

}  // namespace zem
