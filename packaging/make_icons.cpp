// kestrel_icons OUTDIR SIZE...: writes OUTDIR/SIZExSIZE/apps/kestrel.png for each size, the
// hicolor icons the install puts in place, painted by the same code as the game's pictures.
#include "content/textures.h"
#include "platform/render/renderer.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kestrel_icons OUTDIR SIZE...\n");
        return 2;
    }
    const std::string out = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string_view a = argv[i];
        int size = 0;
        auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), size);
        if (ec != std::errc() || end != a.data() + a.size() || size < 8 || size > 1024) {
            std::fprintf(stderr, "kestrel_icons: a size is a whole number from 8 to 1024, not \"%s\"\n", argv[i]);
            return 2;
        }
        const std::string dir = out + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        if (!kestrel::writePng(dir + "/kestrel.png", size, size, kestrel::paintAppIcon(size))) return 1;
    }
    return 0;
}
