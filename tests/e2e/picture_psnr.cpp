// Compares a screenshot with a kept reference picture by peak signal-to-noise ratio
// over the red, green and blue channels of every pixel:
//   kestrel_picture_psnr REFERENCE.png PICTURE.png MIN_DB MIN_TILE_DB [DIFF.png]
// Prints the whole picture's PSNR and the worst 160x90 tile's. The whole picture must be
// at MIN_DB or above and every tile at MIN_TILE_DB: a dropped effect (an explosion's
// smoke, a trail) costs the whole 1280x720 frame little, its tiles much. Exit status: 0
// when both hold, 1 when one does not, 2 when a picture cannot be read or the two differ
// in size. DIFF.png, when given and
// the pictures differ, shows the differences (four times amplified) on a grey copy of
// the reference.
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool load(const char* path, Picture& out) {
    int channels = 0;
    unsigned char* data = stbi_load(path, &out.width, &out.height, &channels, 3);
    if (!data) {
        std::fprintf(stderr, "%s: cannot read the picture (%s)\n", path, stbi_failure_reason());
        return false;
    }
    out.rgb.assign(data, data + static_cast<size_t>(out.width) * out.height * 3);
    stbi_image_free(data);
    return true;
}

double psnr(double squaredError, double samples) {
    if (squaredError <= 0) return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(255.0 * 255.0 * samples / squaredError);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: %s REFERENCE.png PICTURE.png MIN_DB MIN_TILE_DB [DIFF.png]\n", argv[0]);
        return 2;
    }
    double minDb = 0, minTileDb = 0;
    for (auto [text, value] : {std::pair{argv[3], &minDb}, std::pair{argv[4], &minTileDb}}) {
        char* end = nullptr;
        *value = std::strtod(text, &end);
        if (end == text || *end != '\0') {
            std::fprintf(stderr, "\"%s\" is not a number of decibels\n", text);
            return 2;
        }
    }
    Picture ref, got;
    if (!load(argv[1], ref) || !load(argv[2], got)) return 2;
    if (ref.width != got.width || ref.height != got.height) {
        std::fprintf(stderr, "%s is %dx%d, %s is %dx%d\n", argv[1], ref.width, ref.height, argv[2], got.width,
                     got.height);
        return 2;
    }

    constexpr int kTileW = 160, kTileH = 90;
    const int tilesX = (ref.width + kTileW - 1) / kTileW, tilesY = (ref.height + kTileH - 1) / kTileH;
    std::vector<double> tileError(static_cast<size_t>(tilesX) * tilesY, 0.0);
    double total = 0;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            const size_t i = (static_cast<size_t>(y) * ref.width + x) * 3;
            double e = 0;
            for (int c = 0; c < 3; ++c) {
                const double d = double(ref.rgb[i + c]) - double(got.rgb[i + c]);
                e += d * d;
            }
            total += e;
            tileError[static_cast<size_t>(y / kTileH) * tilesX + x / kTileW] += e;
        }

    double worst = std::numeric_limits<double>::infinity();
    int worstX = 0, worstY = 0;
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx) {
            const int w = std::min(kTileW, ref.width - tx * kTileW), h = std::min(kTileH, ref.height - ty * kTileH);
            const double db = psnr(tileError[static_cast<size_t>(ty) * tilesX + tx], 3.0 * w * h);
            if (db < worst) worst = db, worstX = tx * kTileW, worstY = ty * kTileH;
        }
    const double whole = psnr(total, 3.0 * ref.width * ref.height);
    std::printf("PSNR %.2f dB (at least %.0f wanted); worst %dx%d tile %.2f dB at %d,%d (at least %.0f)\n", whole,
                minDb, kTileW, kTileH, worst, worstX, worstY, minTileDb);

    if (argc == 6 && total > 0) {
        std::vector<unsigned char> diff(ref.rgb.size());
        for (size_t i = 0; i < ref.rgb.size(); i += 3) {
            const int grey = (ref.rgb[i] + ref.rgb[i + 1] + ref.rgb[i + 2]) / 12;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(int(ref.rgb[i + c]) - int(got.rgb[i + c])) * 4;
                diff[i + c] = static_cast<unsigned char>(std::min(255, grey + d));
            }
        }
        if (!stbi_write_png(argv[5], ref.width, ref.height, 3, diff.data(), ref.width * 3))
            std::fprintf(stderr, "%s: cannot write the difference picture\n", argv[5]);
    }
    return whole >= minDb && worst >= minTileDb ? 0 : 1;
}
