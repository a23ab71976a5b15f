// The store file opener: the bytes become the store file, PrefStore::open must
// either use it, move it aside with a logged error, or refuse with a message; then
// every key is read, one is written and committed, and the store closed.
#include "platform/core/log.h"
#include "platform/store/pref_store.h"
#include "support/temp_dir.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace kestrel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::setConsole(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test::processScratch().clear();
    const std::string path = test::processScratch().file("prefs.sqlite");
    {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string error;
    auto store = PrefStore::open(path, error);
    if (!store) {
        if (error.empty()) std::abort();  // a refusal always says why
    } else {
        for (const auto& [key, value] : store->entries()) {
            (void)store->getInt(key);
            (void)store->getFloat(key);
            (void)prefValueText(value);
        }
        store->setInt("TotalCoins", 5);
        if (!store->save()) std::abort();
        store.reset();
        // What was saved reads back.
        auto again = PrefStore::open(path, error);
        if (!again || again->getInt("TotalCoins") != 5) std::abort();
    }
    Log::clearEntries();
    return 0;
}
