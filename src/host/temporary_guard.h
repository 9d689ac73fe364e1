// Temporary files that an interruption must not leave behind. While one is guarded, SIGINT,
// SIGTERM and SIGHUP (where the process leaves them at their default action) first remove every
// guarded temporary file, then end the process as the signal would have; on Windows, Ctrl-C,
// Ctrl-Break and the console's closing do the same before the system ends the process. Any
// thread may guard and release; the handler itself only reads what guard_temporary set.
#pragma once

#include <string>

namespace kvo {

// How many temporary files may be guarded at once (a batch's replacements waiting for their
// flush among them).
constexpr int guarded_temporaries = 256;

// Guards the temporary file `name` in the folder open as `folder` (POSIX; -1 on Windows) at
// `path` (Windows: the whole path), before it is created. Answers its place, for
// release_temporary, or -1 when every place is taken (it is then not guarded).
int guard_temporary(int folder, const std::string& name, const std::string& path);

// The temporary file at `place` is gone or has taken its name: no signal removes it now.
void release_temporary(int place);

}  // namespace kvo
