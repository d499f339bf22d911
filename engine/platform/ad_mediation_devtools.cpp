// The mediation stand-in's developer facilities behind ad_mediation_devtools.h.
#include "engine/platform/ad_mediation_devtools.h"

#include "engine/core/log.h"

namespace Engine::Mediation {

// Records developer requests in a list that tests can read and answers them through the log, as
// there is no screen to open. The shared state lasts until Reset.
std::string_view Name(TaggedAudience audience) {
    switch (audience) {
        case TaggedAudience::Children:
            return "Children";
        case TaggedAudience::NotChildren:
            return "NotChildren";
        case TaggedAudience::Undefined:
            break;
    }
    return "Undefined";
}

std::string_view Name(ConsentStatus consent) {
    switch (consent) {
        case ConsentStatus::Accepted:
            return "Accepted";
        case ConsentStatus::Denied:
            return "Denied";
        case ConsentStatus::Undefined:
            break;
    }
    return "Undefined";
}

void MediationDevtools::OpenDebugger(std::string_view managerId) {
    requests_.push_back("debugger:" + std::string(managerId));
    // The request is recorded on each call, but the warning is logged only for the first one,
    // until Reset clears the flag.
    if (!warned_) Log::Warning("Mediation: the debugger screen is not available on this platform");
    warned_ = true;
}

void MediationDevtools::ValidateIntegration() {
    requests_.push_back("validate");
    Log::Info("Mediation: integration check: the stand-in has no networks to check");
}

void MediationDevtools::Reset() {
    // Back to Children, the value the field starts with, and not to Undefined.
    audience_ = TaggedAudience::Children;
    requests_.clear();
    warned_ = false;
}

}  // namespace Engine::Mediation
