// Kormo::Linker: the names that object templates made for earlier versions carry for the
// three service windows. Each one is its window under another registered name and adds
// nothing of its own. Obsolete: new templates name ServiceFade, ServiceMessage and
// WarningPanel.
#pragma once

#include <string_view>

#include "framework/ui/service_fade.h"
#include "framework/ui/service_message.h"
#include "framework/ui/warning_panel.h"

namespace Kormo::Linker {

class ServiceFade final : public Kormo::ServiceFade {
public:
    static constexpr std::string_view StaticTypeName() { return "Linker.ServiceFade"; }
    std::string_view TypeName() const override { return StaticTypeName(); }
};

class ServiceMessage final : public Kormo::ServiceMessage {
public:
    static constexpr std::string_view StaticTypeName() { return "Linker.ServiceMessage"; }
    std::string_view TypeName() const override { return StaticTypeName(); }
};

class WarningPanel final : public Kormo::WarningPanel {
public:
    static constexpr std::string_view StaticTypeName() { return "Linker.WarningPanel"; }
    std::string_view TypeName() const override { return StaticTypeName(); }
};

}  // namespace Kormo::Linker
