#pragma once
// What the tests of files share (the log, the store, bad paths and full disks): a
// scratch folder (TempDir), files written, read and their modes, and a store opened
// in one.

#include "platform/store/pref_store.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace kestrel::test {

// The file's permission bits; 07777 (no mode a file can have here) when it is not there.
inline unsigned fileMode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 07777;
    return st.st_mode & 0777;
}

// The whole file: made, or cut to exactly these bytes.
inline void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The store at `path`; a refusal fails the test with the store's message.
inline std::unique_ptr<PrefStore> openStore(const std::string& path) {
    std::string error;
    auto s = PrefStore::open(path, error);
    EXPECT_TRUE(s) << error;
    return s;
}

}  // namespace kestrel::test
