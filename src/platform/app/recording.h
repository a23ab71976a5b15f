#pragma once
// Recording what the player did (--record FILE) and playing it back (--replay FILE).
//
// A recording is an input script (platform/app/input_script.h): every input event the
// frames read, from the devices (through Input's recorder) and from an --input script,
// each at the unscaled time of the frame that read it. Its comment lines carry what the
// run needs to repeat itself:
//   # kestrel recording 1
//   # seed 7                     only when the run was seeded
//   # fixed-dt 0.02              or, for a run without a fixed step, every frame's length
//   # dt 16667 16702 ...         in microseconds, fifty to a line, in frame order
//   # scene GamePlay             the first scene, the rest of the line
//   # size 1280 720
//   # autoplay | autoplay-once   when the bot flew
//   # frames 1500                the frames the run lasted (written at its end)
// With the same store to start from, a replay ends with the same store.

#include "platform/app/input_script.h"
#include "platform/app/options.h"
#include "platform/core/engine.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

class InputRecorder : public Subsystem {
public:
    // Opens `path` and writes the header; error() says why when it could not.
    InputRecorder(const std::string& path, const AppOptions& o);
    ~InputRecorder() override;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    const std::string& error() const { return error_; }
    // Takes Input's device events and the script player's events from now on.
    void attach(InputScriptPlayer* player);
    void beginFrame() override;
    // Writes the frame count and closes the file; false when a write failed.
    bool finish();

    // An event as it is written: stamped with the current frame's unscaled time.
    void write(ScriptEvent e);
    void writeDeviceLine(std::string_view verbAndWords);

private:
    void flushDts();
    std::string path_;
    std::FILE* file_ = nullptr;
    std::string error_;
    bool fixed_ = false;
    int64_t frames_ = 0;
    int64_t lastMicros_ = 0;
    std::vector<int64_t> dts_;  // not yet written
    bool writeFailed_ = false;
};

// What a recording's header says, and its events.
struct Recording {
    std::optional<uint64_t> seed;
    double fixedDt = 0;
    std::vector<int64_t> frameMicros;
    std::string scene;
    int width = 0, height = 0;
    bool autoplay = false, autoplayOnce = false;
    int64_t frames = -1;
    std::vector<ScriptEvent> events;
};

struct RecordingLoad {
    Recording recording;
    std::string error;  // "<file>:<line>: <what>"
    bool ok() const { return error.empty(); }
};
RecordingLoad parseRecording(std::string_view text, std::string_view file);
RecordingLoad loadRecording(const std::string& path);

// The options of the replay: the recording's seed, step or frame lengths, scene, size and
// bot over the command line's; its events become the input script.
void applyRecording(const Recording& r, AppOptions& o);

}  // namespace kestrel
