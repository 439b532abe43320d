// The per-thread component services that drop targets and the file dialogs rely on.
// Every editor holds them while it exists; each initialise is balanced by one release on
// the same thread, and the services stay up while any holder is left.
//
// [ui thread] Per thread: a holder on one thread does nothing for another.
#pragma once

#include <cstdint>

namespace orbitone::platform {

// Takes a hold on this thread's services, starting them with the first one. Always
// succeeds here; answers true.
bool initializeComponentServices();
// Lets go of one hold; the last one stops the services. A release without a hold is
// ignored.
void releaseComponentServices();
// How many holds this thread has.
std::int32_t componentServiceHolds();
// True while this thread holds the services (drop target registration needs them).
bool componentServicesReady();

}  // namespace orbitone::platform
