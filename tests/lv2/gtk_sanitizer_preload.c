/* Lets a GTK host (built without sanitizers) load the sanitizer build's binaries.
 *
 * With the sanitizer run-time preloaded, the run-time starts itself at the first call of
 * malloc. In a GTK program that first call comes from a library's constructor inside
 * bindtextdomain, while the C library holds its message-catalogue lock; the run-time's
 * start reads a message through the same lock, and the lock is left broken, so the
 * program hangs at its next bindtextdomain. Preloaded after the run-time, this
 * bindtextdomain makes the first malloc before the C library's takes the lock. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>

char* bindtextdomain(const char* domain, const char* directory) {
    void* volatile first = malloc(1); /* volatile: the call must not be optimised away */
    free(first);
    char* (*next)(const char*, const char*) =
        (char* (*)(const char*, const char*))dlsym(RTLD_NEXT, "bindtextdomain");
    return next != NULL ? next(domain, directory) : NULL;
}
