// Preloaded into a test's child process: makes flock (SCRAPWELL_TEST_FAIL=flock) or ftruncate
// (SCRAPWELL_TEST_FAIL=ftruncate) fail as a file system without locking, or a disk that stops
// writing, makes them fail. The error number follows after a colon (default ENOLCK / EIO).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

static int failing(const char* call, int fallback) {
    const char* what = getenv("SCRAPWELL_TEST_FAIL");
    const size_t n = strlen(call);
    if (what == NULL || strncmp(what, call, n) != 0 || (what[n] != '\0' && what[n] != ':'))
        return 0;
    return what[n] == ':' ? atoi(what + n + 1) : fallback;
}

int flock(int fd, int operation) {
    const int err = failing("flock", ENOLCK);
    if (err != 0) {
        errno = err;
        return -1;
    }
    int (*real)(int, int) = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
    return real(fd, operation);
}

int ftruncate(int fd, off_t length) {
    const int err = failing("ftruncate", EIO);
    if (err != 0) {
        errno = err;
        return -1;
    }
    int (*real)(int, off_t) = (int (*)(int, off_t))dlsym(RTLD_NEXT, "ftruncate");
    return real(fd, length);
}
