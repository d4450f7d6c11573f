// Opens and stats of the audio files held for a set time, as a slow network share answers them:
// the bench's own definitions of the C library's open and stat calls, found before the library's
// by every part of the process (the bench exports them), passing each call on to the library.
#define _GNU_SOURCE
#include "slowopen.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

static volatile int slowMs = 0;
static char slowDir[1024];

void SlowOpensUnder(const char* dir, int ms) {
    strncpy(slowDir, dir, sizeof slowDir - 1);
    slowMs = ms;
}

static void Hold(const char* path) {
    const size_t n = strlen(slowDir);
    if (slowMs <= 0 || n == 0 || !path || strncmp(path, slowDir, n) != 0)
        return;
    const char* dot = strrchr(path, '.');
    if (!dot || (strcmp(dot, ".wav") != 0 && strcmp(dot, ".mp3") != 0))
        return;
    struct timespec t = {slowMs / 1000, (long)(slowMs % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

// The mode argument is there only when a file may be created.
static mode_t ModeOf(int flags, va_list ap) {
    return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
}

typedef int (*OpenFn)(const char*, int, ...);
typedef int (*OpenAtFn)(int, const char*, int, ...);

static int Open(const char* name, const char* path, int flags, mode_t mode) {
    Hold(path);
    const OpenFn real = (OpenFn)dlsym(RTLD_NEXT, name);
    return real(path, flags, mode);
}

static int OpenAt(const char* name, int dir, const char* path, int flags, mode_t mode) {
    Hold(path);
    const OpenAtFn real = (OpenAtFn)dlsym(RTLD_NEXT, name);
    return real(dir, path, flags, mode);
}

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeOf(flags, ap);
    va_end(ap);
    return Open("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeOf(flags, ap);
    va_end(ap);
    return Open("open64", path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeOf(flags, ap);
    va_end(ap);
    return OpenAt("openat", dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeOf(flags, ap);
    va_end(ap);
    return OpenAt("openat64", dir, path, flags, mode);
}

typedef int (*StatFn)(const char*, struct stat*);
typedef int (*StatAtFn)(int, const char*, struct stat*, int);
typedef int (*StatxFn)(int, const char*, int, unsigned, struct statx*);

static int Stat(const char* name, const char* path, struct stat* buf) {
    Hold(path);
    const StatFn real = (StatFn)dlsym(RTLD_NEXT, name);
    return real(path, buf);
}

int stat(const char* path, struct stat* buf) {
    return Stat("stat", path, buf);
}

int stat64(const char* path, struct stat64* buf) {
    return Stat("stat64", path, (struct stat*)buf);
}

int lstat(const char* path, struct stat* buf) {
    return Stat("lstat", path, buf);
}

int lstat64(const char* path, struct stat64* buf) {
    return Stat("lstat64", path, (struct stat*)buf);
}

int fstatat(int dir, const char* path, struct stat* buf, int flags) {
    Hold(path);
    const StatAtFn real = (StatAtFn)dlsym(RTLD_NEXT, "fstatat");
    return real(dir, path, buf, flags);
}

int fstatat64(int dir, const char* path, struct stat64* buf, int flags) {
    Hold(path);
    const StatAtFn real = (StatAtFn)dlsym(RTLD_NEXT, "fstatat64");
    return real(dir, path, (struct stat*)buf, flags);
}

// Qt asks for a file's facts with statx.
int statx(int dir, const char* path, int flags, unsigned mask, struct statx* buf) {
    Hold(path);
    const StatxFn real = (StatxFn)dlsym(RTLD_NEXT, "statx");
    return real(dir, path, flags, mask, buf);
}
