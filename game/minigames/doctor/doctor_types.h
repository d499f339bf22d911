// Registration of the doctor mini-game's component types and their bindable operations.
#pragma once

namespace Game::Doctor {

void RegisterDoctorTypes();

}  // namespace Game::Doctor
