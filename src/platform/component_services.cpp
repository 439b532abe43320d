#include "component_services.h"

namespace orbitone::platform {
namespace {
thread_local std::int32_t holds = 0;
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
