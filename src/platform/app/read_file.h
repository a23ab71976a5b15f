#pragma once
// The whole of a file the game was told to read (settings, content, an input script).

#include <string>

namespace kestrel {

// Reads all of `path` into `text`. On failure returns false with `error` set to
// "<path>: cannot read: <reason>" (a folder, a missing file, a read that failed).
bool readWholeFile(const std::string& path, std::string& text, std::string& error);

}  // namespace kestrel
