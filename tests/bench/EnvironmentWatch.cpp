// A library preloaded into a program (LD_PRELOAD) that logs every change of its environment:
// each call of setenv, putenv, unsetenv and clearenv, with the process, the number of its threads
// at the time, and whether a name was added, replaced or removed. Adding or removing a name
// while other threads run is what breaks a program: the C library grows the array of names with
// realloc (freeing the old one) or moves its entries, under any thread reading it in getenv.
//
// The log goes to the file named by ZOVELLE_ENVIRONMENT_LOG (appended to, one line a call):
//
//     <pid> <threads> added|replaced <name>=<value>
//     <pid> <threads> removed <name>
//     <pid> <threads> cleared
//
// Nothing is logged without the variable. Child processes inherit the preload and the variable,
// so their lines are in the file too, under their own process ids. Every step here avoids the
// heap: a call may come from any thread, at any time, the start of the process included.

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

int gLog = -1;

using SetEnv = int (*)(const char*, const char*, int);
using PutEnv = int (*)(char*);
using UnsetEnv = int (*)(const char*);
using ClearEnv = int (*)();

// The C library's own functions, found as the library loads (a lookup later could come in a child
// forked while another thread held the loader's lock), or at their first call when another
// library's initialiser calls one before this one's.
std::atomic<SetEnv> gSetEnv{nullptr};
std::atomic<PutEnv> gPutEnv{nullptr};
std::atomic<UnsetEnv> gUnsetEnv{nullptr};
std::atomic<ClearEnv> gClearEnv{nullptr};

template <typename Function>
Function next(std::atomic<Function>& found, const char* name) {
    Function function = found.load(std::memory_order_relaxed);
    if (function == nullptr) {
        function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        found.store(function, std::memory_order_relaxed);
    }
    return function;
}

// Appends a decimal number to `out`.
char* appendNumber(char* out, long value) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < static_cast<int>(sizeof digits));
    while (count > 0) *out++ = digits[--count];
    return out;
}

// The number of threads of this process (the 20th field of /proc/self/stat); 0 when unknown.
long threadCount() {
    const int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buffer[1024];
    const ssize_t size = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (size <= 0) return 0;
    buffer[size] = '\0';
    // The name in parentheses may hold spaces; the fields after its closing one do not.
    const char* at = std::strrchr(buffer, ')');
    if (at == nullptr) return 0;
    // ") state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
    // cutime cstime priority nice num_threads": num_threads follows the 18th space after it.
    for (int space = 0; space < 18 && at != nullptr; ++space) at = std::strchr(at + 1, ' ');
    return at != nullptr ? std::strtol(at + 1, nullptr, 10) : 0;
}

// Logs one change of the name `name` (its first `length` characters), with the value it gets
// when there is one.
void logChange(const char* what, const char* name, std::size_t length,
               const char* value = nullptr) {
    if (gLog < 0) return;
    char line[512];
    char* out = appendNumber(line, static_cast<long>(getpid()));
    *out++ = ' ';
    out = appendNumber(out, threadCount());
    *out++ = ' ';
    const auto put = [&](const char* text, std::size_t size) {
        const std::size_t room = sizeof line - static_cast<std::size_t>(out - line) - 1;
        if (size > room) size = room;
        std::memcpy(out, text, size);
        out += size;
    };
    put(what, std::strlen(what));
    if (length > 0) {
        put(" ", 1);
        put(name, length);
    }
    if (value != nullptr) {
        put("=", 1);
        put(value, std::strlen(value));
    }
    *out++ = '\n';
    (void)!write(gLog, line, static_cast<std::size_t>(out - line));
}

// Whether the first `length` characters of `name` name a variable that is set.
bool isSet(const char* name, std::size_t length) {
    char copy[256];
    if (length >= sizeof copy) return true;  // too long to ask about: counted as a replacement
    std::memcpy(copy, name, length);
    copy[length] = '\0';
    return std::getenv(copy) != nullptr;
}

__attribute__((constructor)) void start() {
    (void)next(gSetEnv, "setenv");
    (void)next(gPutEnv, "putenv");
    (void)next(gUnsetEnv, "unsetenv");
    (void)next(gClearEnv, "clearenv");
    const char* path = std::getenv("ZOVELLE_ENVIRONMENT_LOG");
    if (path != nullptr && *path != '\0')
        gLog = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

extern "C" {

int setenv(const char* name, const char* value, int overwrite) noexcept {
    const SetEnv real = next(gSetEnv, "setenv");
    const std::size_t length = std::strlen(name);
    const bool set = isSet(name, length);
    if (!set || overwrite != 0) logChange(set ? "replaced" : "added", name, length, value);
    return real(name, value, overwrite);
}

int putenv(char* string) noexcept {
    const PutEnv real = next(gPutEnv, "putenv");
    const char* equals = std::strchr(string, '=');
    // Without "=", the name is removed.
    const std::size_t length =
        equals != nullptr ? static_cast<std::size_t>(equals - string) : std::strlen(string);
    const bool set = isSet(string, length);
    if (equals == nullptr) {
        if (set) logChange("removed", string, length);
    } else {
        logChange(set ? "replaced" : "added", string, length, equals + 1);
    }
    return real(string);
}

int unsetenv(const char* name) noexcept {
    const UnsetEnv real = next(gUnsetEnv, "unsetenv");
    const std::size_t length = std::strlen(name);
    if (isSet(name, length)) logChange("removed", name, length);
    return real(name);
}

int clearenv() noexcept {
    const ClearEnv real = next(gClearEnv, "clearenv");
    logChange("cleared", "", 0);
    return real();
}

}  // extern "C"
