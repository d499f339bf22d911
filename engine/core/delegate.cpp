// Logging for exceptions that escape an event's callback.
#include "engine/core/delegate.h"

#include <string>

#include "engine/core/log.h"

namespace Engine {

void LogEventException(const char* what) {
    Log::Exception(std::string("Event callback: ") + what);
}

}  // namespace Engine
