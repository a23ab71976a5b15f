// The --input script: parsing never throws, and a parsed script is checked against
// the component registry as kestrel does before a run.
#include "content/registration.h"
#include "platform/app/input_script.h"
#include "platform/core/log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kestrel::Log::setConsole(false);
    kestrel::registerAllComponents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    kestrel::ScriptParseResult r = kestrel::parseInputScript(text, "fuzz.input");
    if (!r.ok()) {
        if (!r.events.empty() && r.error.empty()) std::abort();
        return 0;
    }
    // Times never go back in a script that parsed.
    for (size_t i = 1; i < r.events.size(); ++i)
        if (r.events[i].time < r.events[i - 1].time) std::abort();
    (void)kestrel::SceneScriptSink::check(r.events, "fuzz.input");
    kestrel::Log::clearEntries();
    return 0;
}
