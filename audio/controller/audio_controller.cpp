// The front end and the groups behind audio_controller.h.
#include "audio/controller/audio_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/object.h"
#include "engine/core/prefs.h"
#include "framework/ads/ads_interop.h"
#include "framework/core/canvas_constructor.h"
#include "framework/core/coroutine_handler.h"
#include "framework/core/debug.h"
#include "framework/core/hidden_menu_extension.h"
#include "framework/core/next_frame_call.h"
#include "framework/localization/localization_manager.h"
#include "framework/scenes/scene_loader.h"
#include "framework/utility/pause_manager.h"
#include "framework/utility/utils.h"

namespace Kormo::Audio {

using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

namespace {

using SceneLoader = SceneManagement::SceneLoaderBase;

// Text of a number as the log lines give it ("2", "0.5").
std::string NumberText(float value) {
    // std::to_string writes six decimals: 0.5 gives "0.500000" and is cut to "0.5", while 2 gives
    // "2.000000", is cut to "2." and then loses the point as well.
    std::string text = std::to_string(value);
    // Zeros are cut only after a decimal point, so those of a whole number would never be lost.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

// Group volume fade: a step toward the target every 0.2 s of real time, the first at once.
Engine::Routine FadeGroup(AudioStreamContainer* group, float target, float step,
                          std::function<void(float)> apply) {
    for (;;) {
        // The exact comparison does end the loop, because std::min and std::max below make the
        // last step land on the target itself. It also ends at once when there is nothing to fade.
        if (group->Volume() == target) co_return;
        const float v = group->Volume();
        apply(v < target ? std::min(v + step, target) : std::max(v - step, target));
        // Real time keeps the fade running while the game's time scale is zero.
        co_yield Engine::WaitForSecondsRealtime(0.2f);
    }
}

}  // namespace

AudioStreamContainer::AudioStreamContainer(const AudioGroupSettings& settings, std::string name)
    : stream_type_name(std::move(name)), group_settings(settings), solo_playing(settings.isSoloGroup) {
    // The group's name is part of both preference keys, so a renamed group no longer finds its
    // saved volume and mute. Without saved values it starts at volume 1 and unmuted.
    volume = Engine::PlayerPrefs::GetFloat(std::string(settings_volume_pref) + stream_type_name, 1.f);
    mute = Engine::PlayerPrefs::GetInt(std::string(settings_muted_pref) + stream_type_name, 0) == 1;
    auto* object = Engine::GameObject::Create("[" + stream_type_name + "] AudioSources");
    // The object that carries the group's sources must outlive scene changes, or music would be
    // cut off at each one.
    Engine::GameObject::DontDestroyOnLoad(object);
    src_parent = object;
}

AudioStreamContainer::~AudioStreamContainer() {
    // The fade coroutine holds a raw pointer to this group and must not run on after it.
    CoroutineHandler::Stop(fadeVolumeAction);
}

// Tells outside listeners the group's multiplier. An exception from a listener is logged and goes
// no further, so a volume change or a fade step still completes.
void AudioStreamContainer::NotifyVolume() {
    try {
        onGroupVolumeChanged(VolumeMultiplierForStreams());
    } catch (const std::exception& e) {
        Utils::LogException(e, "Audio group " + stream_type_name);
    }
}

// Changes the running volume without touching the preferences, which is why the fade uses it for
// its steps. A source gets the group's multiplier times the stream's own volume: 0.5 and 0.8 give
// 0.4. Streams whose source is gone are passed over.
void AudioStreamContainer::ApplyVolume(float v) {
    volume = v;
    for (const auto& s : elements)
        if (auto* src = s->src.Get()) src->SetVolume(VolumeMultiplierForStreams() * s->volume_self);
    NotifyVolume();
}

void AudioStreamContainer::SetVolume(float v, bool save_prefs) {
    if (save_prefs) {
        Engine::PlayerPrefs::SetFloat(std::string(settings_volume_pref) + stream_type_name, v);
        // The write to disk is left to the next frame, so several changes in one frame can share
        // it.
        NextFrameCall::SavePrefs();
    }
    ApplyVolume(v);
}

void AudioStreamContainer::SetVolume(float v, float duration, bool save_prefs) {
    // No duration means no fade; it also keeps zero out of the division below.
    if (duration <= 0) {
        SetVolume(v, save_prefs);
        return;
    }
    if (save_prefs) {
        // The preference gets the requested volume at the start, not the steps in between, so a
        // fade that is cut short still leaves the final value saved.
        Engine::PlayerPrefs::SetFloat(std::string(settings_volume_pref) + stream_type_name, v);
        NextFrameCall::SavePrefs();
    }
    // Two fades at once would pull the volume toward different targets.
    CoroutineHandler::Stop(fadeVolumeAction);
    const float target = std::clamp(v, 0.f, 1.f);
    // The distance is spread over ticks of 0.2 s. From 1 to 0.5 in 2 s the step is 0.5 * 0.5 * 0.2
    // = 0.05, so ten steps. With a duration below 0.2 s the step exceeds the distance and the
    // first tick reaches the target.
    const float step = (1.f / duration) * std::abs(volume - target) * 0.2f;
    fadeVolumeAction = CoroutineHandler::Start(
        FadeGroup(this, target, step, [this](float next) { ApplyVolume(next); }), false, src_parent.Get());
}

void AudioStreamContainer::Mute(bool param, bool save_prefs) {
    mute = param;
    if (save_prefs) {
        Engine::PlayerPrefs::SetInt(std::string(settings_muted_pref) + stream_type_name, param ? 1 : 0);
        NextFrameCall::SavePrefs();
    }
    // A stream muted on its own is left out, so that unmuting the group does not make it heard
    // again.
    for (const auto& s : elements)
        if (!s->mute_self)
            if (auto* src = s->src.Get()) src->SetMute(param);
    groupMuted.Invoke(param);
}

void AudioStreamContainer::HandleTimeScale(bool handle) {
    handle_time_scale = handle;
    // The flag is stored first, then each stream with a source is given its own pitch again, so
    // that sounds already playing follow the change too.
    for (const auto& s : elements)
        if (s->src) s->SetPitch(s->pitch_self);
}

// Lets listeners add the sounds they handle themselves to the count. They change the counter in
// place, so when one throws, what was counted up to then is still returned.
int AudioStreamContainer::AskCounter(const Multicast<CounterCallback>& event, std::string_view name,
                                     int counter) {
    try {
        event(name, counter);
    } catch (const std::exception& e) {
        Utils::LogException(e, "Audio group " + stream_type_name);
    }
    return counter;
}

int AudioStreamContainer::StopSound(std::string_view snd_name, float fade_duration) {
    // An empty name is what StopSounds sends to listeners when everything is to stop, so it must
    // not get through from here.
    if (snd_name.empty()) return 0;
    KormoDebugExtensions::Log(
        KormoDebug::Audio, "StopSound " + std::string(snd_name) + " with fade " + NumberText(fade_duration));
    int count = 0;
    // Stopping a stream can take it out of the list through UnbindStream, so the loop walks a
    // copy, whose shared pointers also keep the streams alive meanwhile.
    const auto present = elements;
    for (const auto& s : present)
        if (s->IsPlayingClip(snd_name, true)) {
            s->Stop(fade_duration);
            ++count;
        }
    // The result is the streams stopped here plus whatever the listeners add.
    return AskCounter(onStopSound, snd_name, count);
}

void AudioStreamContainer::StopSounds(float fade_duration) {
    // Streams on outside sources leave the list as they stop: walk a copy.
    const auto present = elements;
    for (const auto& s : present) s->Stop(fade_duration);
    // The empty name stands for all sounds. The count passed on covers each stream of the group,
    // idle ones included, and the answer is not used.
    AskCounter(onStopSound, {}, static_cast<int>(present.size()));
}

// Looks at the group's own streams first; listeners are asked only when none of those matches. An
// empty name is never playing, since to listeners it would mean any sound.
bool AudioStreamContainer::IsSoundPlaying(std::string_view snd_name, bool searchInWholeSequence) {
    if (snd_name.empty()) return false;
    for (const auto& s : elements)
        if (s->IsPlayingClip(snd_name, searchInWholeSequence)) return true;
    return AskCounter(onSoundPlayingRequest, snd_name, 0) > 0;
}

bool AudioStreamContainer::IsSoundPlayingAny() {
    for (const auto& s : elements)
        if (s->playing) return true;
    return AskCounter(onSoundPlayingRequest, {}, 0) > 0;
}

// Gives a handle to the first stream whose sequence holds the clip, or null. Unlike IsSoundPlaying
// it does not ask the listeners, so the two can differ for a sound played outside the group.
PlayingSound::Ref AudioStreamContainer::GetPlaying(std::string_view snd_name) {
    for (const auto& s : elements)
        if (s->IsPlayingClip(snd_name, true)) return PlayingSound::Make(s);
    return nullptr;
}

std::vector<PlayingSound::Ref> AudioStreamContainer::GetAllPlaying() {
    std::vector<PlayingSound::Ref> handles;
    for (const auto& s : elements)
        if (s->playing) handles.push_back(PlayingSound::Make(s));
    return handles;
}

// In a solo group, clears the way for a new sound by stopping the others; other groups let sounds
// overlap and return at once.
void AudioStreamContainer::OnPrepareNewSound() {
    if (!solo_playing) return;
    const auto present = elements;
    int left = 0;
    for (const auto& s : present) {
        // Someone waits for this stream to complete, so it is reported and left alone rather than
        // stopped.
        if (!s->OnComplete.empty()) {
            KormoDebugExtensions::Error(KormoDebug::Audio,
                                        "[" + stream_type_name + "] Sound " + s->GetClipName() +
                                            " cannot be stopped due to SOLO playback, as it has "
                                            "listeners for OnComplete.");
            ++left;
            continue;
        }
        s->Stop();
    }
    // Streams that were left alone don't count as stopped: with three streams and one of them
    // kept, listeners receive 2.
    AskCounter(onStopSound, {}, static_cast<int>(present.size()) - left);
}

// Finds a stream for a new sound, reusing an idle one before adding another source, so the number
// of sources grows only to the most used at once.
std::shared_ptr<AudioStream> AudioStreamContainer::GetEmpty() {
    Engine::GameObject* object = src_parent.Get();
    for (const auto& s : elements)
        if (!s->playing && s->IsAttachedTo(object)) return s;
    KormoDebugExtensions::Log(KormoDebug::Audio, "Creating new stream on group " + stream_type_name);
    // If the group's object is gone, the stream is created without a source.
    return AudioStream::Create(object ? object->AddComponent<Engine::AudioSource>() : nullptr, *this);
}

// A stream that is bound again keeps its single entry; a second one would make it count twice when
// sounds are stopped.
void AudioStreamContainer::BindStream(const std::shared_ptr<AudioStream>& stream) {
    if (std::ranges::find(elements, stream) == elements.end()) elements.push_back(stream);
}

// Compares raw addresses, so a stream can pass itself. The erased entry may be the last owner, and
// it invalidates any loop running over the list itself.
void AudioStreamContainer::UnbindStream(const AudioStream* stream) {
    std::erase_if(elements, [stream](const auto& s) { return s.get() == stream; });
}

// The front end.

Engine::ModuleDef AudioControllerBase::Module() {
    return {.name = "audio.controller", .reset = [] {
                // The listeners are taken off before the groups are cleared. With started_ false
                // again, the next call that needs audio builds everything anew from the settings.
                SceneLoader::OnScreenObscured() -= Engine::Action(&AudioControllerBase::OnScreenObscured);
                SceneLoader::RemoveLoadProgressListener(
                    SceneLoader::ProgressCallback(&AudioControllerBase::OnLoadProgress));
                // The sources went with the scenes already; the streams go with their groups.
                groups.clear();
                started_ = false;
                valid_play = true;
            }};
}

// Starts the audio on first use; the public calls reach it directly or through GetGroups, GetGroup
// and GetVolume.
void AudioControllerBase::EnsureStarted() {
    if (started_) return;
    // Set before the work, so a call that comes back here during the start returns instead of
    // building the groups twice.
    started_ = true;
    valid_play = true;
    const float volume = Engine::PlayerPrefs::GetFloat(main_volume_settings_pref, 1.f);
    Engine::AudioListener::SetVolume(volume);
    Engine::AudioListener::SetPause(false);
    // Ads are muted along with the game below a volume of 0.01, not just at exact zero.
    ADS::Core::AdsInterop::muteSounds(volume < 0.01f);
    const auto& configured = KormoSettings::settings().audio_groups;
    // The position in the settings is the group's index, used by GetGroup and for the default
    // name, and through that name for the saved preferences. Reordering the settings therefore
    // moves sounds and saved volumes to other groups.
    for (std::size_t i = 0; i < configured.size(); ++i)
        groups.push_back(std::make_unique<AudioStreamContainer>(
            configured[i], AudioGroupSettings::GetDefaultNameGroup(static_cast<int>(i))));
    SceneLoader::OnScreenObscured() += Engine::Action(&AudioControllerBase::OnScreenObscured);
    SceneLoader::AddLoadProgressListener(SceneLoader::ProgressCallback(&AudioControllerBase::OnLoadProgress));
    // The pause manager's time-scale switch reaches the groups through the framework's bridge.
    Utility::AudioCoreBridge::SetTimeScaleHandler([](bool handle) {
        // The handler keeps no group pointers but reads the list when called, so it stays usable
        // after a reset has emptied and refilled it.
        for (auto& g : groups) g->HandleTimeScale(handle);
    });
}

// When a scene change has covered the screen, sounds and voices stop without a fade while
// music-like groups play on. New sounds then count as not valid until loading is past halfway.
void AudioControllerBase::OnScreenObscured() {
    for (auto& g : groups)
        if (!g->IsMusicLike()) g->StopSounds(0);
    valid_play = false;
}

void AudioControllerBase::OnLoadProgress(float progress) {
    // Exactly 0.5 is still too early; 0.51 allows sounds again.
    valid_play = progress > 0.5f;
}

bool AudioControllerBase::IsValidPlay() {
    EnsureStarted();
    // If the screen was covered but no level is loading, no progress call will come to lift the
    // block, so it is lifted here.
    if (!valid_play && !SceneLoader::IsLoadingLevel()) valid_play = true;
    return valid_play;
}

void AudioControllerBase::ReleaseOnChangeScene(bool enabled) {
    EnsureStarted();
    const Engine::Action listener(&AudioControllerBase::OnScreenObscured);
    // Removing before adding leaves one listener however often this is enabled. The progress
    // listener is not touched.
    SceneLoader::OnScreenObscured() -= listener;
    if (enabled) SceneLoader::OnScreenObscured() += listener;
}

void AudioControllerBase::SetVolume(float volume, bool save_prefs) {
    EnsureStarted();
    Engine::AudioListener::SetVolume(volume);
    // Without saving, only the listener's volume changes; the preference and the muting of ads
    // stay as they were.
    if (!save_prefs) return;
    Engine::PlayerPrefs::SetFloat(main_volume_settings_pref, volume);
    // Saved in the next frame's batch like the group preferences, so a kill loses nothing.
    NextFrameCall::SavePrefs();
    ADS::Core::AdsInterop::muteSounds(volume < 0.01f);
}

float AudioControllerBase::GetVolume() {
    EnsureStarted();
    return Engine::AudioListener::volume();
}

void AudioControllerBase::Pause(bool paused) {
    // The start itself clears the pause and loads the saved volume, so it has to come first or it
    // would undo the value set here.
    EnsureStarted();
    Engine::AudioListener::SetPause(paused);
}

bool AudioControllerBase::IsPaused() {
    EnsureStarted();
    return Engine::AudioListener::pause();
}

void AudioControllerBase::SetSoundsVolume(float volume, bool save_prefs) {
    for (auto* g : GetGroups(false)) g->SetVolume(volume, save_prefs);
}

void AudioControllerBase::SetMusicVolume(float volume, bool save_prefs) {
    for (auto* g : GetGroups(true)) g->SetVolume(volume, save_prefs);
}

void AudioControllerBase::MuteAllStreams(bool mute, bool save_prefs) {
    for (auto& g : GetGroups()) g->Mute(mute, save_prefs);
}

// Covers every group, music included, and works through the mute flags, so the groups' volumes are
// still there when sound is enabled again.
void AudioControllerBase::EnableSounds(bool enable, bool save_prefs) {
    MuteAllStreams(!enable, save_prefs);
}

int AudioControllerBase::StopSound(std::string_view snd_name, float fade_duration) {
    int count = 0;
    for (auto& g : GetGroups()) count += g->StopSound(snd_name, fade_duration);
    return count;
}

// Stops the groups at once, without a fade; leave_music spares the music-like ones.
void AudioControllerBase::Release(bool leave_music) {
    for (auto& g : GetGroups())
        if (!leave_music || !g->IsMusicLike()) g->StopSounds(0);
}

// The pointer is borrowed from the list and is valid until the module is reset. An index outside
// the settings is logged and gives null, so callers must check.
AudioStreamContainer* AudioControllerBase::GetGroup(int index) {
    EnsureStarted();
    if (index < 0 || static_cast<std::size_t>(index) >= groups.size()) {
        KormoDebugExtensions::Error(KormoDebug::Audio, "Audio group " + std::to_string(index) +
                                                           " is not configured; there are " +
                                                           std::to_string(groups.size()) + " groups");
        return nullptr;
    }
    return groups[static_cast<std::size_t>(index)].get();
}

const std::vector<std::unique_ptr<AudioStreamContainer>>& AudioControllerBase::GetGroups() {
    EnsureStarted();
    return groups;
}

std::vector<AudioStreamContainer*> AudioControllerBase::GetGroups(bool music_like) {
    std::vector<AudioStreamContainer*> out;
    for (auto& g : GetGroups())
        if (g->IsMusicLike() == music_like) out.push_back(g.get());
    return out;
}

Clip AudioControllerBase::GetSound(std::string_view snd_name) {
    return LocalizationManager::GetSound(snd_name);
}

bool AudioControllerBase::IsEnabledSounds() {
    // GetVolume also starts the audio, so the groups exist by the time they are read directly
    // below.
    if (GetVolume() == 0.f) return false;
    for (auto& g : groups)
        if (!g->IsMuted()) return true;
    return false;
}

bool AudioControllerBase::IsSoundPlaying(std::string_view snd_name, bool searchInWholeSequence) {
    for (auto& g : GetGroups())
        if (g->IsSoundPlaying(snd_name, searchInWholeSequence)) return true;
    return false;
}

// Bad input is logged and answered with an empty handler, not an exception, so that callers can
// still chain their settings onto the result.
AudioHandler AudioControllerBase::Play(const std::vector<Clip>& clip) {
    EnsureStarted();
    if (clip.empty()) {
        KormoDebugExtensions::Error(KormoDebug::Audio, "ArgumentNull - AudioClips can not be empty!");
        return AudioHandler();
    }
    if (!clip.front()) {
        KormoDebugExtensions::Error(KormoDebug::Audio, "You're trying to play a NULL AudioClip! Check it.");
        return AudioHandler();
    }
    return AudioHandler(clip);
}

AudioHandler AudioControllerBase::Play(const std::vector<std::string>& sound) {
    EnsureStarted();
    if (sound.empty()) {
        KormoDebugExtensions::Error(KormoDebug::Audio, "ArgumentNull - Audio clip names can not be empty!");
        return AudioHandler();
    }
    // A single name goes straight to the lookup and is not read as a pause.
    if (sound.size() == 1) {
        Clip clip = GetSound(sound.front());
        return clip ? AudioHandler({clip}) : AudioHandler();
    }
    // Each entry in pauses is the silence before the clip at the same index, with one more at the
    // end if the queue closes with a pause. Clip A, pauses of 0.5 and 0.25, clip B, then a pause
    // of 1 give two clips and the pauses 0, 0.75 and 1.
    std::vector<Clip> clips;
    std::vector<float> pauses;
    float pending = 0;
    for (const auto& item : sound) {
        if (item.starts_with(PAUSE)) {
            // The platform's decimal parse: an item that does not parse adds nothing.
            try {
                std::size_t used = 0;
                const float seconds = std::stof(item.substr(PAUSE.size()), &used);
                // The number must fill the whole rest of the item: for "0.5s" the parse uses 3 of
                // 4 characters, so the item adds nothing.
                if (used == item.size() - PAUSE.size()) pending += seconds;
            } catch (const std::exception&) {
            }
            continue;
        }
        // A name without a clip leaves pending as it is, so the silence before it carries over to
        // the next clip that is found and the two lists stay in step.
        if (Clip clip = GetSound(item)) {
            pauses.push_back(pending);
            clips.push_back(std::move(clip));
            pending = 0;
        }
    }
    if (clips.empty()) {
        std::string names;
        for (const auto& item : sound) names += (names.empty() ? "" : ", ") + item;
        KormoDebugExtensions::Error(KormoDebug::Audio,
                                    "No sound was found for a queue! Sound Names: " + names);
        return AudioHandler();
    }
    // Silence after the last clip has no clip to precede, so it becomes the extra entry.
    if (pending > 0) pauses.push_back(pending);
    return AudioHandler(std::move(clips), std::move(pauses));
}

AudioHandler AudioControllerBase::PlayRandom(const std::vector<std::string>& sound) {
    // The chosen name is wrapped in a list of one, so it takes the single-name path of Play.
    return Play(std::vector<std::string>{Utils::GetRandomElement(sound)});
}

AudioHandler AudioControllerBase::PlayRandom(const std::vector<Clip>& clip) {
    return Play(std::vector<Clip>{Utils::GetRandomElement(clip)});
}

// Plays by name in group 2 with duplicates not allowed, and returns the handle that Start gives.
PlayingSound::Ref AudioControllerBase::PlayMusic(std::string_view name, float volume, bool loop) {
    return Play(std::vector<std::string>{std::string(name)})
        .Group(2)
        .Volume(volume)
        .AllowDuplicate(false)
        .Loop(loop)
        .Start();
}

PlayingSound::Ref AudioControllerBase::PlayMusic(const Clip& clip, float volume, bool loop) {
    // Naming the vector type picks the clip overload of Play over the one for names.
    return Play(std::vector<Clip>{clip}).Group(2).Volume(volume).AllowDuplicate(false).Loop(loop).Start();
}

// The same chain as PlayMusic, but in group 1.
PlayingSound::Ref AudioControllerBase::PlayVoice(std::string_view snd_name, float volume_override,
                                                 bool loop) {
    return Play(std::vector<std::string>{std::string(snd_name)})
        .Group(1)
        .Volume(volume_override)
        .AllowDuplicate(false)
        .Loop(loop)
        .Start();
}

void AudioControllerBase::AddMuteMusicToHiddenMenu(Engine::RectTransform* parent) {
    AudioStreamContainer* music = GetGroup(AudioGroupSettings::MUSIC);
    // With no music group configured the toggle is shown as off.
    CanvasConstructor::AddToggle(parent, "Enable Music", music && !music->IsMuted(),
                                 [](CanvasConstructor::ChangeToggle*, bool on) {
                                     // The group is looked up again at each change, because the
                                     // pointer from above would dangle after a reset.
                                     if (AudioStreamContainer* group = GetGroup(AudioGroupSettings::MUSIC))
                                         group->Mute(!on);
                                 });
}

void AudioControllerBase::RegisterHiddenMenuContributions() {
    // The two texts repeat the class and method names and the compiler does not check them, so a
    // rename has to be carried over by hand.
    Utility::HiddenMenuExtensions::AddUtility("Kormo.Audio.AudioControllerBase", "AddMuteMusicToHiddenMenu",
                                              0, AddMuteMusicToHiddenMenu);
}

}  // namespace Kormo::Audio
