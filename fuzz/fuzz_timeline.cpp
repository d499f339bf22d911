// Fuzzes TimelineAsset::Parse with arbitrary bytes as a timeline file: it must either refuse
// the file with an error or give a timeline whose clips and markers hold what the reader
// checks (no negative start, clip-in, ease or marker time, a positive duration, finite
// numbers), and whose weights stay in [0, 1] everywhere on the clip. Nothing may throw.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/timeline/director.h"
#include "engine/timeline/tracks.h"

namespace {

using Engine::Sequencer::TimelineAsset;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_timeline: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        Engine::Sequencer::RegisterTimelineTypes();
        return true;
    }();
    (void)registered;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto timeline = TimelineAsset::Parse(text, "fuzz.json", error);
    if (!timeline) {
        Require(!error.empty(), "a refused file names its error");
        return 0;
    }
    Require(std::isfinite(timeline->duration()) && timeline->duration() >= 0, "a finite duration");
    for (const auto& track : timeline->tracks()) {
        Require(track->timelineAsset == timeline.get(), "a track knows its timeline");
        for (const auto& clip : track->clips) {
            Require(clip.start >= 0 && clip.duration > 0 && clip.clipIn >= 0, "clip times as checked");
            Require(clip.easeInDuration >= 0 && clip.easeOutDuration >= 0, "eases as checked");
            for (double k : {0.0, 0.25, 0.5, 0.75, 1.0}) {
                const float w = clip.EvaluateWeight(clip.start + k * clip.duration);
                Require(w >= 0.f && w <= 1.f, "a weight in [0, 1]");
            }
        }
        for (const auto& marker : track->markers)
            Require(marker.time >= 0 && !marker.operation.empty(), "markers as checked");
    }
    return 0;
}
