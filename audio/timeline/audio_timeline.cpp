// The timeline's audio track, its two clip kinds and their behaviour.
#include "audio/timeline/audio_timeline.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "audio/controller/audio_controller.h"
#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/timeline/tracks.h"
#include "framework/core/debug.h"
#include "framework/core/settings.h"
#include "framework/localization/localization_manager.h"

namespace Kormo::Timeline {

using Engine::Sequencer::DirectorUpdateMode;
using Engine::Sequencer::EvaluationType;

void AudioPlayBehaviour::OnBehaviourPlay(Playable, const FrameData& info) {
    // Scrubbing and previewing arrive with another evaluation type and start nothing.
    if (info.evaluationType != EvaluationType::Playback) return;
    // Set before Start, so that the sound begins without its own end monitor. OnBehaviourPause is
    // then what stops it.
    stream.DisableManagedStopCall();
    playing = stream.Start();
}

void AudioPlayBehaviour::OnBehaviourPause(Playable, const FrameData&) {
    // A handle may be there without a stream behind it, so both are checked before the stop.
    if (playing && playing->stream()) playing->Stop();
    playing.reset();
}

void AudioPlayBehaviour::PrepareFrame(Playable, const FrameData& info) {
    // A request volume of 0.8 at half weight gives 0.4. With a request volume of 0 the handle is
    // left as it is.
    if (stream.volume > 0 && playing && playing->stream()) playing->Volume(info.weight * stream.volume);
}

void AudioPlayAsset::VisitFields(Engine::FieldVisitor& v) {
    // The values go straight into the request that the behaviour plays; the asset keeps no copy of
    // its own.
    Audio::AudioHandler& request = audio->stream;
    v.Field("loop", request.loop);
    v.Field("volume", request.volume);
    v.Field("stream_group_id", request.stream_group_id);
    v.Field("duplicates_allowed", request.duplicates_allowed);
}

Playable AudioPlayAsset::CreatePlayable(PlayableGraph& graph, Engine::GameObject*) {
    // The clips are rebuilt for each playable, so a name or clip changed since the last one takes
    // effect. This call also brings total_duration up to date.
    PrepareClips();
    Audio::AudioHandler& request = audio->stream;
    if (request.audio_clips.empty()) return Playable::Null();
    request.IgnorePause(graph.GetTimeUpdateMode() == DirectorUpdateMode::UnscaledGameTime);
    // The playable gets the asset's own behaviour, so the settings that RefreshClip wrote into its
    // request apply, and the handle can be read through the asset.
    return Playable::Create(graph, audio, 0);
}

double AudioPlayAsset::duration() const {
    return audio->stream.audio_clips.empty() ? Engine::Sequencer::PlayableAsset::kDefaultDuration
                                             : total_duration;
}

ClipCaps AudioPlayAsset::clipCaps() const {
    const ClipCaps caps = ClipCaps::ClipIn | ClipCaps::SpeedMultiplier | ClipCaps::Blending;
    return audio->stream.loop ? caps | ClipCaps::Looping : caps;
}

double AudioPlayAsset::CalculateDuration(const Audio::Clip& clip) {
    // A missing clip or a frequency of 0 gives a length of 0 instead of a division by zero.
    if (!clip || clip->frequency() <= 0) return 0;
    // For example, 33075 samples at 22050 Hz last 1.5 s.
    return static_cast<double>(clip->samples()) / static_cast<double>(clip->frequency());
}

double AudioPlayAsset::CalculatePitch(const Audio::Clip& clip, double required_duration) {
    // The speed at which the clip fills the required time: 1.5 s in 3 s gives 0.5.
    // required_duration must not be 0.
    return CalculateDuration(clip) / required_duration;
}

void AudioPlayClip::VisitFields(Engine::FieldVisitor& v) {
    v.Field("displayName", displayName);
    v.Field("clip", clipSound_);
    AudioPlayAsset::VisitFields(v);
}

void AudioPlayClip::OnLoaded() {
    // Without a name, a clip that was assigned directly stays in place.
    if (clipSound_.empty()) return;
    clip = Audio::AudioControllerBase::GetSound(clipSound_);
    if (!clip)
        Engine::Log::Warning("Kormo.Timeline.AudioPlayClip '" + name + "': no sound '" + clipSound_ + "'");
    // Done at loading, so that duration() gives the sound's length before a playable exists.
    PrepareClips();
}

std::string AudioPlayClip::ToString() const {
    return clip ? "Clip: " + clip->name() : "Audio Clip";
}

void AudioPlayClip::PrepareClips() {
    Audio::AudioHandler& request = audio->stream;
    // Cleared first, so that a sound that is not found leaves an empty request and thus a silent
    // clip, not the earlier sound.
    request.audio_clips.clear();
    // A timeline read before the sounds were ready looks its sound up again.
    if (!clip && !clipSound_.empty()) clip = Audio::AudioControllerBase::GetSound(clipSound_);
    // total_duration keeps its old value here, which does no harm: duration() ignores it while the
    // request has no clips.
    if (!clip) return;
    total_duration = CalculateDuration(clip);
    request.audio_clips.push_back(clip);
}

void AudioPlayName::VisitFields(Engine::FieldVisitor& v) {
    v.Field("displayName", displayName);
    v.Field("clipName", clipName);
    // The field is visited as a float, then copied back so that a value read by the visitor
    // reaches the double member.
    float standard = static_cast<float>(standard_duration);
    v.Field("standard_duration", standard);
    standard_duration = standard;
    v.Field("allow_stretching", allow_stretching);
    AudioPlayAsset::VisitFields(v);
}

std::string AudioPlayName::ToString() const {
    return clipName.empty() ? "Audio In Resources" : "Res: " + clipName;
}

Audio::Clip AudioPlayName::GetClip(const std::string& clipName) {
    return LocalizationManager::GetSound(clipName);
}

void AudioPlayName::PrepareClips() {
    Audio::AudioHandler& request = audio->stream;
    request.audio_clips.clear();
    // The request is already empty here, so clearing the name silences a clip that played before.
    if (clipName.empty()) return;
    Audio::Clip found = GetClip(clipName);
    if (!found) return;
    SetupStretching(found);
    request.audio_clips.push_back(found);
}

void AudioPlayName::SetupStretching(const Audio::Clip& clip) {
    const double length = CalculateDuration(clip);
    // The line keeps its natural length, and the request's pitch stays as it was.
    if (!allow_stretching) {
        total_duration = length;
        return;
    }
    Audio::AudioHandler& request = audio->stream;
    const bool standardLanguage = static_cast<LanguageCode>(LocalizationManager::GetLanguage()) ==
                                  KormoSettings::settings().audio_standard_lang;
    // A reference below 0.1 s counts as not set. This also keeps the division further down away
    // from zero.
    if (standardLanguage || standard_duration < 0.1) {
        // The standard language's line sets the reference the translations keep to.
        total_duration = length;
        // The reference is the time the line takes at the request's speed: 12 s at pitch 1.5 give
        // 8 s. The sign is dropped because it does not change the length, and a pitch of 0 falls
        // back to the plain length.
        const double pitch = std::abs(static_cast<double>(request.pitch));
        standard_duration = pitch > 0 ? length / pitch : length;
        return;
    }
    // Against a 10 s reference, a line of 11.5 s gets 1.15 and then lasts exactly 10 s. One of 13
    // s would need 1.3, is held at 1.15 and lasts about 11.3 s. One of 7 s is held at 0.85 and
    // lasts about 8.2 s.
    const double pitch = std::clamp(length / standard_duration, 0.85, 1.15);
    request.Pitch(static_cast<float>(pitch));
    total_duration = length / pitch;
}

void AudioPlayTrack::VisitFields(Engine::FieldVisitor& v) {
    v.Field("group", group);
    v.Field("allowDuplicate", allowDuplicate);
}

Playable AudioPlayTrack::CreateTrackMixer(PlayableGraph& graph, Engine::GameObject*, int inputCount) {
    return Playable::Create(graph, blenderBehaviour, inputCount);
}

void AudioPlayTrack::RefreshTrack() {
    try {
        // The try block surrounds the whole loop, so after an exception the clips behind the
        // failing one keep their earlier settings.
        for (Engine::Sequencer::TimelineClip& clip : clips) RefreshClip(clip);
    } catch (const std::exception& e) {
        Utils::LogException(e, "Audio Track");
    }
}

void AudioPlayTrack::RefreshClip(Engine::Sequencer::TimelineClip& clip) {
    // A clip without an asset is passed over without a message.
    if (!clip.asset) return;
    const std::string timeline = timelineAsset ? timelineAsset->name : std::string();
    // The cast accepts both audio kinds and the obsolete kinds derived from them.
    auto* asset = dynamic_cast<AudioPlayAsset*>(clip.asset.get());
    if (!asset) {
        if (dynamic_cast<Engine::Sequencer::PlainObjectAsset*>(clip.asset.get()))
            Engine::Log::Warning("KORMO Audio Track found unknown Clip type " + clip.asset->name +
                                 " in Timeline: " + timeline);
        else
            Engine::Log::Error("KORMO Audio Track found not supported Clip of " +
                               std::string(clip.asset->TypeName()) + " with name " + clip.asset->name +
                               " in Timeline: " + timeline);
        return;
    }
    // The track's group and duplicates setting replace those the asset read from its own fields. A
    // clip-in of 0.25 becomes the start time, and a speed of 1.5 the pitch.
    asset->audio->stream.Group(group)
        .AllowDuplicate(allowDuplicate)
        .MixerGroup(mixerGroup)
        .StartTime(static_cast<float>(clip.clipIn))
        .Pitch(static_cast<float>(clip.timeScale));
    clip.displayName = asset->ToString();
}

void AudioPlayTrack::ResetName() {
    // Group 1 gives "Play VOICE"; a group without a name of its own, such as 4, gives "Play Id 4".
    name = "Play " + Audio::AudioGroupSettings::GetDefaultNameGroup(group);
}

}  // namespace Kormo::Timeline

namespace KormoObsolete {

// Obsolete: older timeline files name these; they add nothing to their bases.
class AudioPlayClip final : public Kormo::Timeline::AudioPlayClip {
    // Only the type name differs, so a cast to the base kind still matches.
    TIMELINE_TYPE("KormoObsolete.AudioPlayClip")
};
class AudioPlayName final : public Kormo::Timeline::AudioPlayName {
    TIMELINE_TYPE("KormoObsolete.AudioPlayName")
};
class AudioPlayTrack final : public Kormo::Timeline::AudioPlayTrack {
    TIMELINE_TYPE("KormoObsolete.AudioPlayTrack")
};

}  // namespace KormoObsolete

namespace Kormo::Timeline {

// Has to run before a timeline that names these types is parsed.
void RegisterAudioTimelineTypes() {
    using Engine::Sequencer::TimelineTypes;
    TimelineTypes::RegisterTrack<AudioPlayTrack>();
    TimelineTypes::RegisterAsset<AudioPlayClip>();
    TimelineTypes::RegisterAsset<AudioPlayName>();
    TimelineTypes::RegisterTrack<KormoObsolete::AudioPlayTrack>();
    TimelineTypes::RegisterAsset<KormoObsolete::AudioPlayClip>();
    TimelineTypes::RegisterAsset<KormoObsolete::AudioPlayName>();
}

}  // namespace Kormo::Timeline
