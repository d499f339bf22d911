// Loadable units behind loadable.h: the scheduling of a LoadableObject, its offer role,
// its byte text, and the adapter of engine load operations.
#include "framework/scenes/loadable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "framework/core/coroutine_handler.h"
#include "framework/core/debug.h"
#include "framework/scenes/scene_loader.h"

namespace Kormo {

using SceneManagement::SceneLoaderBase;
using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

// Takes the pointer by value, so the coroutine's frame keeps the object alive until the work ends,
// even if the caller lets go of it.
Engine::Routine LoadableObject::DefaultLoader(std::shared_ptr<LoadableObject> self) {
    self->isDone_ = false;
    self->loadPrepared_ = true;
    co_yield self->GetInstruction();
    // Work that clears loadPrepared_ before it ends leaves the unit unfinished, and a later
    // LoadAsync or GetEnumerator can start it again.
    if (self->loadPrepared_) self->isDone_ = true;
}

std::shared_ptr<ISceneOffer> LoadableObject::AsOffer() {
    // Shares ownership with this object but points at its offer base. The base is private, so the
    // conversion has to happen inside the class.
    return std::shared_ptr<ISceneOffer>(shared_from_this(), static_cast<ISceneOffer*>(this));
}

std::unique_ptr<Engine::IEnumerator> LoadableObject::GetEnumerator() {
    loadMode_ = modeLoadForNextScene;
    // Work already started by LoadAsync must not run twice, so the loader then gets a routine that
    // merely waits for it.
    if (!loadPrepared_) return std::make_unique<Engine::Routine>(DefaultLoader(shared_from_this()));
    return std::make_unique<WaitUntilDone>(shared_from_this());
}

std::string LoadableObject::GetProgressBytesString() const {
    if (content_length == 0) return {};
    // Computed in double, since float cannot hold large byte counts exactly. Progress 0.5 of
    // 10485760 bytes gives 5242880, shown as "5/10 Mb".
    const auto current = static_cast<std::int64_t>(static_cast<double>(progress()) * content_length);
    return BytesToString(current, content_length);
}

std::shared_ptr<LoadableObject> LoadableObject::LoadForNextScene() {
    if (isDone_)
        KormoDebugExtensions::Error(KormoDebug::SceneLoader,
                                    "LoadableObject already loaded, but you try call LoadForNextScene().");
    else
        SceneLoaderBase::AddLoadable(shared_from_this());
    return shared_from_this();
}

std::shared_ptr<LoadableObject> LoadableObject::LoadAsync() {
    if (isDone_ || loadPrepared_) return shared_from_this();
    loadMode_ = modeLoadAsync;
    CoroutineHandler::Start(DefaultLoader(shared_from_this()));
    return shared_from_this();
}

std::shared_ptr<LoadableObject> LoadableObject::LoadOnZeroScene() {
    if (isDone_) {
        KormoDebugExtensions::Error(KormoDebug::SceneLoader,
                                    "LoadableObject already loaded, but you try call LoadOnZeroScene().");
        return shared_from_this();
    }
    // Once started here, the unit is registered as pending and the loader only waits for it. On
    // the boot scene nothing has started yet, so the loader runs the work itself.
    if (!loadPrepared_ && SceneLoaderBase::GetCurrentSceneName() != SceneLoaderBase::zero_scene) LoadAsync();
    SceneLoaderBase::AddLoadable(shared_from_this());
    return shared_from_this();
}

std::shared_ptr<LoadableObject> LoadableObject::SetNecessaryFor(std::set<std::string> scenes) {
    if (isDone_) return shared_from_this();
    // Read before dependent_scenes is replaced below, because it tells whether an earlier call has
    // already bound the unit.
    const bool wasBound = dependent_scenes.has_value();
    const auto transition = SceneLoaderBase::CurrentTransition();
    // A transition already under way into one of the scenes gets the unit directly instead of
    // through an offer. With {"Pilot"} and a transition to Pilot it becomes pending at once.
    if (transition && (scenes.empty() || scenes.contains(transition->target_scene()))) {
        SceneLoaderBase::AddLoadable(shared_from_this());
        if (wasBound) SceneLoaderBase::RemoveOffer(static_cast<ISceneOffer*>(this));
    } else if (!wasBound) {
        SceneLoaderBase::AddOffer(AsOffer());
    }
    dependent_scenes = std::move(scenes);
    return shared_from_this();
}

void LoadableObject::ClearNecessaryAll() {
    // A finished unit can keep its binding, since IsValid already turns its offer off.
    if (isDone_) return;
    SceneLoaderBase::RemoveOffer(static_cast<ISceneOffer*>(this));
    SceneLoaderBase::RemoveLoadable(std::static_pointer_cast<ILoadable>(shared_from_this()));
    dependent_scenes.reset();
}

OfferReply LoadableObject::TryShow(const std::string& current_scene, const std::string& target_scene) {
    if (dependent_scenes && current_scene != target_scene &&
        (dependent_scenes->empty() || dependent_scenes->contains(target_scene)))
        SceneLoaderBase::AddLoadable(shared_from_this());
    // The offer never redirects a transition. Being asked is only the occasion to become pending,
    // and reloading the same scene does not count as entering it.
    return OfferReply::Skipped;
}

bool LoadableObject::IsValidURL() const {
    constexpr std::string_view scheme = "https://";
    const std::string& url = identifier_;
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    const bool clean = std::ranges::none_of(url, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F || c == '\\';
    });
    if (!clean) return false;
    const std::string_view rest = std::string_view(url).substr(scheme.size());
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty()) return false;
    return std::ranges::all_of(host, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("-._~:@[]%").find(c) != std::string_view::npos;
    });
}

std::string LoadableObject::BytesToString(std::int64_t current, std::int64_t total) {
    static constexpr const char* kUnits[] = {"b", "Kb", "Mb", "Gb"};
    // Past Gb the numbers stay in Gb rather than being named bytes.
    int unit = 0;
    // The total alone picks the unit, so both numbers share it. 10485760 is divided twice, to
    // 10240 and then 10, which gives Mb; a current value of 3670016 then reads 3.5.
    for (std::int64_t rest = total; rest >= 1024 && unit < 3; rest /= 1024) ++unit;
    const double divisor = std::pow(1024.0, unit);
    const auto text = [divisor](std::int64_t value) {
        std::ostringstream out;
        // The default of six digits would cut 12345.67 to 12345.7. Trailing zeros are still
        // dropped, so 10 stays "10".
        out.precision(15);
        out << std::round(static_cast<double>(value) / divisor * 100.0) / 100.0;
        return out.str();
    };
    return text(current) + "/" + text(total) + " " + kUnits[unit];
}

LoadableAsyncOperation::LoadableAsyncOperation(std::shared_ptr<Engine::AsyncOperation> op)
    : operation(std::move(op)) {
    // Hashes the member because `op` has been moved from. Wrappers of the same operation get the
    // same identifier.
    if (operation) hashCode = std::to_string(std::hash<const Engine::AsyncOperation*>{}(operation.get()));
}

std::unique_ptr<Engine::IEnumerator> LoadableAsyncOperation::GetEnumerator() {
    // The object is passed as a parameter and not captured: the lambda is a temporary that is gone
    // before the routine resumes, whereas parameters live in the coroutine's frame.
    return std::make_unique<Engine::Routine>(
        [](std::shared_ptr<LoadableAsyncOperation> self) -> Engine::Routine {
            while (!self->isDone()) co_yield nullptr;
        }(shared_from_this()));
}

std::shared_ptr<LoadableAsyncOperation> LoadableAsyncOperation::OnComplete(Callback onComplete) {
    if (!onComplete) throw std::invalid_argument("onComplete");
    // A disposed wrapper calls back at once even if its operation is still running, and without an
    // operation the callback receives null.
    if (disposed || !operation)
        onComplete(operation.get());
    else
        operation->OnCompleted([onComplete](Engine::AsyncOperation& op) { onComplete(&op); });
    return shared_from_this();
}

std::shared_ptr<LoadableAsyncOperation> LoadableAsyncOperation::LoadForNextScene() {
    SceneLoaderBase::AddLoadable(shared_from_this());
    return shared_from_this();
}

std::shared_ptr<LoadableAsyncOperation> LoadableExtensions::OnComplete(
    std::shared_ptr<Engine::AsyncOperation> operation, LoadableAsyncOperation::Callback callback) {
    return std::make_shared<LoadableAsyncOperation>(std::move(operation))->OnComplete(std::move(callback));
}

}  // namespace Kormo
