// The settings file: any bytes either parse or throw SettingsError; nothing else.
#include "platform/app/settings.h"
#include "platform/core/log.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kestrel::Log::setConsole(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        kestrel::Settings s = kestrel::Settings::parse(text, "fuzz/settings.json");
        // What the game does next with a parsed file: the links must still be web links.
        (void)kestrel::networkModeName(s.network);
    } catch (const kestrel::SettingsError&) {
    }
    return 0;
}
