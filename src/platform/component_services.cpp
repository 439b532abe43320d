#include "component_services.h"

namespace orbitone::platform {
namespace {
// Initial-exec: in the static thread storage block also when the library is loaded at
// run time, where the dynamic model's lazily made blocks trip up the leak checker's walk
// of thread storage.
[[gnu::tls_model("initial-exec")]] thread_local std::int32_t holds = 0;
}  // namespace

bool initializeComponentServices() {
    ++holds;
    return true;
}

void releaseComponentServices() {
    if (holds > 0) --holds;
}

std::int32_t componentServiceHolds() { return holds; }

bool componentServicesReady() { return holds > 0; }

}  // namespace orbitone::platform
