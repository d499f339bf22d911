// Kormo::Linker: the names that object templates made for earlier versions carry for the
// three service windows. Each one is its window under another registered name and adds
// nothing of its own. Obsolete: new templates name ServiceFade, ServiceMessage and
// WarningPanel.
#pragma once

#include "framework/scenes/service_fade.h"
#include "framework/ui/service_message.h"
#include "framework/ui/warning_panel.h"

namespace Kormo::Linker {

class ServiceFade final : public Kormo::ServiceFade {
    ENGINE_COMPONENT_NAMED(ServiceFade, "Linker.ServiceFade")
};

class ServiceMessage final : public Kormo::ServiceMessage {
    ENGINE_COMPONENT_NAMED(ServiceMessage, "Linker.ServiceMessage")
};

class WarningPanel final : public Kormo::WarningPanel {
    ENGINE_COMPONENT_NAMED(WarningPanel, "Linker.WarningPanel")
};

}  // namespace Kormo::Linker
