// The start-up switch behind awake_static.h. Its reset for tests belongs to the
// settings, which are what sets it.
#include "framework/core/awake_static.h"

namespace Kormo {

void AwakeStatic::Done(const std::type_info& /*target*/) {
    if (!enabled) throw SkipAwakeStatic();
}

}  // namespace Kormo
