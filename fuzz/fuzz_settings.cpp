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
        (void)kestrel::networkModeName(s.network);
        // A link that got through is an https link with nothing a browser's command
        // line could take for more: a refused one is empty. Every problem names the file.
        for (const std::string* link : {&s.RateUsUrl, &s.MoreGamesUrl}) {
            if (link->empty()) continue;
            if (link->rfind("https://", 0) != 0) __builtin_trap();
            for (char c : *link)
                if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\'' || c == '`' || c == '\\') __builtin_trap();
        }
        for (const std::string& p : s.problems)
            if (p.rfind("fuzz/settings.json", 0) != 0 || p.size() > 1000) __builtin_trap();
    } catch (const kestrel::SettingsError&) {
    }
    return 0;
}
