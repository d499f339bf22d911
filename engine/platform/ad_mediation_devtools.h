// The developer facilities of the advertising mediation stand-in: what the service says of
// itself (its name and version, the audience the app is tagged for, its banner refresh
// interval), its mediation managers, the debugger screen each of them can open and its
// integration check. This machine has neither screen: both say so once in the log and are
// recorded for tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/ad_mediation.h"

namespace Engine::Mediation {

enum class TaggedAudience : std::uint8_t { Undefined = 0, Children = 1, NotChildren = 2 };
// "Undefined", "Children", "NotChildren".
std::string_view Name(TaggedAudience audience);
// "Undefined", "Accepted", "Denied".
std::string_view Name(ConsentStatus consent);

struct MediationDevtools {
    static constexpr std::string_view kServiceName = "StandIn Mediation";
    static constexpr std::string_view kVersion = "1.0.0";

    // A family's game is tagged for children.
    static TaggedAudience taggedAudience() { return audience_; }
    static void SetTaggedAudience(TaggedAudience audience) { audience_ = audience; }
    // Seconds between two banner refreshes.
    static double bannerRefreshInterval() { return 30.0; }
    // The identifiers of the managers in the service's settings, in order.
    static std::vector<std::string> ManagerIds() { return {"standin-main"}; }
    // The manager of that identifier opens the service's debugger screen (not on this platform).
    static void OpenDebugger(std::string_view managerId);
    // The integration check (logged; nothing to check on this platform).
    static void ValidateIntegration();
    // What was asked, for tests: "debugger:<id>" and "validate".
    static const std::vector<std::string>& Requests() { return requests_; }
    static void Reset();

private:
    static inline TaggedAudience audience_ = TaggedAudience::Children;
    static inline std::vector<std::string> requests_;
    static inline bool warned_ = false;
};

}  // namespace Engine::Mediation
