// The sanitizer build's runtime defaults for zylhost (compiled in only for that build).
//
// Plug-ins use thread-local storage, which a library loaded at run time gets in blocks the
// C library allocates on first use. The runtime's tracking of those blocks misreads them
// with this system's C library, and its leak check at exit then crashes instead of
// reporting. Without the tracking the leak check runs; memory held only by such a block
// would be reported as lost.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
