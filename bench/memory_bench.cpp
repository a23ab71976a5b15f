// What keeping less in memory costs in time. Terrains keep only their bounds and
// parts until first drawn, then remake their triangles on the main thread: that is
// BM_TerrainRemake, paid once in the first frame a world is shown. Clips keep 16-bit
// samples, converted as the mixer reads them: BM_MixTwelveVoices is one device
// callback (1024 stereo frames at 48 kHz, about 21 ms of sound).
// Counters: bytes_kept (the CPU copy the change no longer holds).

#include "content/meshes.h"
#include "platform/audio/audio.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace kestrel;

namespace {

void BM_TerrainRemake(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        auto m = makeTerrain(World::Snow);
        bytes = m->vertexCount() * sizeof(MeshVertex);
        benchmark::DoNotOptimize(m);
    }
    state.counters["bytes_kept"] = static_cast<double>(bytes);
}

void BM_MixTwelveVoices(benchmark::State& state) {
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    auto clip = std::make_shared<AudioClip>(44100, 1, tone);
    std::vector<uint64_t> voices;
    for (int i = 0; i < 12; ++i) voices.push_back(Audio::startVoice(clip, 0.5f, true));
    std::vector<float> out(1024 * 2);
    for (auto _ : state) {
        Audio::mix(out.data(), 1024, 48000);
        benchmark::DoNotOptimize(out.data());
    }
    for (uint64_t v : voices) Audio::stopVoice(v);
    state.counters["bytes_kept"] = static_cast<double>(tone.size() * (sizeof(float) - sizeof(int16_t)));
}

}  // namespace

BENCHMARK(BM_TerrainRemake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixTwelveVoices)->Unit(benchmark::kMicrosecond);
