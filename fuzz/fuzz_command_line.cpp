// The command line: the bytes are split at NUL bytes into arguments. parseOptions must
// accept them or give one line starting "kestrel: "; an accepted store verb then runs
// against a store of the fuzzer's own (whatever --store the input names), which holds a
// few keys before each run, and must end 0, 1 or 2 with a message when not 0.
#include "platform/app/options.h"
#include "platform/core/log.h"
#include "platform/store/pref_store.h"
#include "support/temp_dir.h"
#include "platform/store/store_tool.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kestrel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::setConsole(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::vector<std::string> args{"kestrel"};
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += static_cast<char>(data[i]);
        }
    }
    args.push_back(std::move(cur));
    if (args.size() > 64) return 0;
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());

    const ParsedOptions parsed = parseOptions(static_cast<int>(argv.size()), argv.data());
    if (!parsed.ok()) {
        // One line, and it says who is talking.
        if (parsed.error.rfind("kestrel: ", 0) != 0 || parsed.error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    const AppOptions& o = parsed.options;
    if (o.help || o.version) return 0;  // the game answers these before anything else
    // A value the parser let through is one the game can use.
    if (o.fixedDt != 0 && !(o.fixedDt >= 1e-6 && o.fixedDt <= 1.0)) std::abort();
    if (o.storeCommand.empty()) return 0;

    test::processScratch().clear();
    const std::string path = test::processScratch().file("prefs.sqlite");
    {
        std::string error;
        auto seed = PrefStore::open(path, error);
        if (!seed) std::abort();
        seed->setInt("score", 123456);
        seed->setString("note", "two\nlines");
        if (!seed->save()) std::abort();
    }
    std::ostringstream out, err;
    const int rc = runStoreCommand(o.storeCommand, path, out, err);
    if (rc < 0 || rc > 2) std::abort();
    if (rc != 0 && err.str().empty()) std::abort();  // a failure always says why
    // The store is still a store: the next start finds it and nothing was moved aside.
    std::string error;
    auto again = PrefStore::open(path, error);
    if (!again || fs::exists(path + ".corrupt-1")) std::abort();
    if (o.storeCommand[0] == "dump" || o.storeCommand[0] == "get") {
        if (again->getInt("score") != 123456) std::abort();  // reading changed nothing
    }
    Log::clearEntries();
    return 0;
}
