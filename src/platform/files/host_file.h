// Whole host files by path, for the command line, whose file arguments are host paths
// (not DOS names): read one, and replace one in one step (a temporary file beside it,
// written, flushed to the disk, renamed into place, the folder's names flushed after),
// so the name holds the old or the new file, whole, at every moment, and the new one
// once the call says so. A replaced file keeps its permissions; a symbolic
// link in its place is replaced, not followed. A device or a FIFO (/dev/null, a pipe)
// is written into, not replaced.
#pragma once

#include <string>
#include <string_view>

namespace viradav {

// False with the reason (strerror) in error.
bool ReadHostFile(const std::string& path, std::string& data, std::string& error);
bool ReplaceHostFile(const std::string& path, std::string_view data, std::string& error);

}  // namespace viradav
