// The seam between the running application and the authoring editor. There is no
// editor in this program: every query gives the application's fixed answer, so that
// callers' editor-only branches always take the application side.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/delegate.h"
#include "engine/platform/platform.h"

namespace Kormo::Utility {

struct EditorBridge {
    static constexpr bool isEditor = false;
    static constexpr bool isPlaying = true;

    // Always `defValue`: there are no editor preferences.
    static bool GetBoolEditorPrefs(std::string_view /*key*/, bool defValue) { return defValue; }
    // False: nothing is deferred.
    static bool DelayCallIfNotPlaying(const Engine::Action& /*action*/) { return false; }
    // False: nothing is started.
    template <class Routine>
    static bool StartCoroutineIfNotPlaying(Routine&& /*routine*/) {
        return false;
    }
    // False: no dialog is shown.
    static bool DisplayDialog(std::string_view /*title*/, std::string_view /*message*/,
                              std::string_view /*ok*/, std::string_view /*cancel*/) {
        return false;
    }
    // Does nothing.
    template <class Asset>
    static void SaveAsset(const Asset& /*asset*/, std::string_view /*path*/) {}
    // The platform the game runs as.
    static Engine::RuntimePlatform GetTargetPlatform() { return Engine::Platform::Current(); }
    // The application's package identifier.
    static std::string GetApplicationBundle(Engine::RuntimePlatform /*platform*/) {
        return Engine::Platform::ApplicationIdentifier();
    }
    // Null: there are no editor assets.
    template <class T>
    static T* LoadAssetAtPathOrFindType(std::string_view /*path*/) {
        return nullptr;
    }
    template <class T, class ScriptInfo>
    static T* TryReplaceScriptLinkInAsset(std::string_view /*path*/, const ScriptInfo& /*scriptInfo*/) {
        return nullptr;
    }
};

}  // namespace Kormo::Utility
