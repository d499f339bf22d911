// The table of static start-up hooks: named hooks in two phases, before the first scene
// loads and after it has loaded. The application fills one table and runs each phase
// once; the settings asset is loaded before the first hook, so the start-up switch
// (AwakeStatic) is in force for all of them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Kormo {

enum class StartupPhase { BeforeFirstScene, AfterFirstScene };

class StartupHooks {
public:
    using Hook = std::function<void()>;

    // Adds a hook to a phase; hooks of a phase run in the order they were added.
    void Add(StartupPhase phase, std::string name, Hook hook);
    // Moves the named hook to the end of `phase`; false when the table has no such hook.
    bool Move(std::string_view name, StartupPhase phase);
    // Loads the settings (once), then runs every hook of the phase, each in its own guard:
    // a hook that throws (SkipAwakeStatic included) is logged with its name and the rest
    // still run. Returns how many hooks ran to their end.
    int Run(StartupPhase phase) const;

private:
    struct Entry {
        StartupPhase phase;
        std::string name;
        Hook hook;
    };
    std::vector<Entry> hooks_;
};

}  // namespace Kormo
