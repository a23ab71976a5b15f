/*
 * Writes a run's input to a text file and turns such a file back into options and events.
 * InputRecorder writes the header when built, collects frame lengths in beginFrame, writes events
 * as they are delivered, and ends with the frame count in finish(). parseRecording goes over the
 * same text twice: its own loop takes the '#' lines, then parseInputScript takes the events.
 * applyRecording puts the header's values over the command line's. A new header entry therefore
 * needs a change in the constructor, headerLine and applyRecording alike.
 */
#include "platform/app/recording.h"

#include "platform/app/read_file.h"

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"

#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace kestrel {

namespace {
constexpr size_t kDtsPerLine = 50;
}

InputRecorder::InputRecorder(const std::string& path, const AppOptions& o) : path_(path), fixed_(o.fixedDt > 0) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error_ = fmt::format("Cannot write the recording \"{}\": {}", path, std::strerror(errno));
        return;
    }
    std::string h = "# kestrel recording 1\n";
    if (o.seed) h += fmt::format("# seed {}\n", *o.seed);
    // fmt writes the shortest digits that read back as the same double, so the replay steps by
    // exactly the recorded amount.
    if (fixed_) h += fmt::format("# fixed-dt {}\n", o.fixedDt);
    h += fmt::format("# scene {}\n# size {} {}\n", o.scene, o.width, o.height);
    if (o.autoplayOnce) h += "# autoplay-once\n";
    else if (o.autoplay) h += "# autoplay\n";
    if (std::fputs(h.c_str(), file_) < 0) writeFailed_ = true;
    // The first frame's length is measured from here.
    lastMicros_ = Time::unscaledTimeMicros();
}

InputRecorder::~InputRecorder() {
    if (file_) finish();
}

// finish() takes the recorder out of Input but leaves onDeliver set. Events after finish() are
// dropped because file_ is null, but the player must not deliver any once this object is
// destroyed.
void InputRecorder::attach(InputScriptPlayer* player) {
    Input::setRecorder([this](std::string_view line) { writeDeviceLine(line); });
    if (player) player->onDeliver = [this](const ScriptEvent& e) { write(e); };
}

// A frame's length is the clock now less the clock at the previous call: 1000000 and then 1016667
// gives 16667. It has to be called once per frame, as it also counts the frames.
void InputRecorder::beginFrame() {
    ++frames_;
    const int64_t now = Time::unscaledTimeMicros();
    if (!fixed_) {
        dts_.push_back(now - lastMicros_);
        if (dts_.size() >= kDtsPerLine) flushDts();
    }
    lastMicros_ = now;
}

// These lines may land between event lines; the parser appends them in file order, so that does no
// harm.
void InputRecorder::flushDts() {
    if (dts_.empty() || !file_) return;
    std::string line = "# dt";
    for (int64_t d : dts_) line += fmt::format(" {}", d);
    line += '\n';
    dts_.clear();
    if (std::fputs(line.c_str(), file_) < 0) writeFailed_ = true;
}

void InputRecorder::write(ScriptEvent e) {
    if (!file_) return;
    // The event's own script time is replaced in this copy by the time it was really delivered.
    e.time = double(Time::unscaledTimeMicros()) / Time::kMicros;
    const std::string line = formatScriptEvent(e) + '\n';
    if (std::fputs(line.c_str(), file_) < 0) writeFailed_ = true;
}

void InputRecorder::writeDeviceLine(std::string_view verbAndWords) {
    if (!file_) return;
    const std::string line =
        fmt::format("{:.6f} {}\n", double(Time::unscaledTimeMicros()) / Time::kMicros, verbAndWords);
    if (std::fputs(line.c_str(), file_) < 0) writeFailed_ = true;
}

// Flushes before the frame count so that a last line of fewer than 50 lengths is not lost: after
// 120 frames, 20 are still waiting here. A second call returns false, as the file is already
// closed.
bool InputRecorder::finish() {
    Input::setRecorder(nullptr);
    if (!file_) return false;
    flushDts();
    if (std::fprintf(file_, "# frames %lld\n", static_cast<long long>(frames_)) < 0) writeFailed_ = true;
    // Buffered output may fail to reach the disk only at this point, so the result counts as a
    // write.
    if (std::fclose(file_) != 0) writeFailed_ = true;
    file_ = nullptr;
    if (writeFailed_) Log::error(fmt::format("The recording \"{}\" could not be written whole", path_));
    return !writeFailed_;
}

namespace {

struct HeaderError {
    std::string what;
};

// The whole word must be a number that fits T. A signed T lets a minus sign through, so callers
// test the range themselves.
template <class T>
T whole(std::string_view w, const char* what) {
    T v{};
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size()) throw HeaderError{fmt::format("{} must be a whole number, not \"{}\"", what, w)};
    return v;
}

// The words are views into s, which must outlive them. Runs of blanks give no empty words, and
// '\r' counts as a blank so that CRLF files read the same.
std::vector<std::string_view> split(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\r') ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// One header line's words after "#"; comments that are no header entry are left alone.
void headerLine(const std::vector<std::string_view>& w, Recording& r) {
    if (w.empty()) return;
    const std::string_view k = w[0];
    // The word count is part of the match: "# seed 7 8" is passed over as a plain comment, while
    // "# seed x" is an error.
    if (k == "seed" && w.size() == 2) r.seed = whole<uint64_t>(w[1], "the seed");
    else if (k == "fixed-dt" && w.size() == 2) {
        double d = 0;
        auto [end, ec] = fast_float::from_chars(w[1].data(), w[1].data() + w[1].size(), d);
        // Written as !(d > 0) so that NaN is refused too; d <= 0 would be false for it.
        if (ec != std::errc() || end != w[1].data() + w[1].size() || !(d > 0) || d > 1)
            throw HeaderError{fmt::format("the fixed step is a number above 0 and at most 1, not \"{}\"", w[1])};
        r.fixedDt = d;
    } else if (k == "dt") {
        for (size_t i = 1; i < w.size(); ++i) {
            int64_t d = whole<int64_t>(w[i], "a frame's length");
            if (d < 0) throw HeaderError{"a frame's length is never below 0"};
            r.frameMicros.push_back(d);
        }
    } else if (k == "size" && w.size() == 3) {
        r.width = whole<int>(w[1], "the width");
        r.height = whole<int>(w[2], "the height");
        if (r.width < 1 || r.height < 1) throw HeaderError{"the size is at least 1 x 1"};
    } else if (k == "autoplay" && w.size() == 1) r.autoplay = true;
    else if (k == "autoplay-once" && w.size() == 1) r.autoplayOnce = true;
    else if (k == "frames" && w.size() == 2) {
        r.frames = whole<int64_t>(w[1], "the frame count");
        if (r.frames < 0) throw HeaderError{"the frame count is never below 0"};
    }
}

}  // namespace

RecordingLoad parseRecording(std::string_view text, std::string_view file) {
    RecordingLoad out;
    Recording& r = out.recording;
    bool magic = false;
    int lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        ++lineNo;
        if (line.empty() || line[0] != '#') continue;
        auto w = split(line.substr(1));
        if (w.size() == 3 && w[0] == "kestrel" && w[1] == "recording") {
            if (w[2] != "1") {
                out.error = fmt::format("{}:{}: a recording of version {} (this game reads version 1)", file, lineNo, w[2]);
                return out;
            }
            magic = true;
            continue;
        }
        if (w.size() >= 2 && w[0] == "scene") {  // the rest of the line, spaces and all
            // Skips the word and one blank after it: in "# scene Game Play" the word is at 2, so
            // the name starts at 8. With at least two words on the line that position is always
            // inside it.
            std::string_view rest = line.substr(line.find("scene") + 6);
            while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.remove_suffix(1);
            r.scene = rest;
            continue;
        }
        try {
            headerLine(w, r);
        } catch (const HeaderError& e) {
            out.error = fmt::format("{}:{}: {}", file, lineNo, e.what);
            return out;
        }
    }
    if (!magic) {
        out.error = fmt::format("{}:1: not a recording (no \"# kestrel recording 1\" line)", file);
        return out;
    }
    // Either one alone decides how long each frame lasts; with both, the replay would have two
    // answers.
    if (r.fixedDt > 0 && !r.frameMicros.empty()) {
        out.error = fmt::format("{}: a recording has a fixed step or frame lengths, not both", file);
        return out;
    }
    // Gets the whole text, header lines included, so that line numbers in its errors match the
    // file.
    ScriptParseResult events = parseInputScript(text, file);
    if (!events.ok()) {
        out.error = events.error;
        return out;
    }
    r.events = std::move(events.events);
    return out;
}

RecordingLoad loadRecording(const std::string& path) {
    std::string text;
    RecordingLoad r;
    if (!readWholeFile(path, text, r.error)) return r;
    return parseRecording(text, path);
}

// Seed, step, frame lengths and bot are overwritten even when the recording has none, so a --seed
// on the command line does not survive an unseeded recording. Scene and size are replaced only
// when recorded.
void applyRecording(const Recording& r, AppOptions& o) {
    o.seed = r.seed;
    o.fixedDt = r.fixedDt;
    o.replayFrameMicros = r.frameMicros;
    if (!r.scene.empty()) o.scene = r.scene;
    if (r.width > 0) {
        o.width = r.width;
        o.height = r.height;
    }
    o.autoplay = r.autoplay;
    o.autoplayOnce = r.autoplayOnce;
    // Without a "# frames" line the count comes from the lengths: three full "# dt" lines give 150
    // frames. With neither, the command line's --frames stays.
    if (r.frames >= 0) o.frames = r.frames;
    else if (!r.frameMicros.empty()) o.frames = static_cast<int64_t>(r.frameMicros.size());
    o.seconds = -1;
}

}  // namespace kestrel
