#pragma once
// The version the build stamps in (version.cpp is written by the build: cmake/version.cmake).

namespace kestrel {

extern const char* const kVersion;  // the project's version, from CMakeLists.txt
extern const char* const kGitHash;  // the short commit hash, "" outside a git checkout

}  // namespace kestrel
