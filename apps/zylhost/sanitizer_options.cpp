// The sanitizer build's runtime defaults for zylhost (compiled in only for that build).

// Plug-ins use thread-local storage, which a library loaded at run time gets in blocks the
// C library allocates on first use. The runtime's tracking of those blocks misreads them
// with this system's C library, and its leak check at exit then crashes instead of
// reporting. Without the tracking the leak check runs; memory held only by such a block
// would be reported as lost.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

// Leaks outside this system's code, as the tests' suppressions list them: fontconfig
// (2.14) loses a few bytes of one configuration element the first time a plug-in's fonts
// look up a face.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

// A suppressed leak is not worth a table on stderr after every run.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "print_suppressions=0";
}
