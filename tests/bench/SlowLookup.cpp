// A library preloaded into a test's process of its own: looking up any name under "slow.test"
// takes twenty seconds and then finds nothing, as a name server that does not answer would;
// every other name is looked up as usual.

#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

#include <string_view>

extern "C" __attribute__((visibility("default"))) int getaddrinfo(const char* node,
                                                                  const char* service,
                                                                  const addrinfo* hints,
                                                                  addrinfo** found) {
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node != nullptr && std::string_view(node).ends_with("slow.test")) {
        ::sleep(20);
        return EAI_NONAME;
    }
    return next(node, service, hints, found);
}
