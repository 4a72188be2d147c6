// Linked into the test programs of -DVELREC_SANITIZE=address builds only (tests/CMakeLists.txt).
//
// Mesa's DRI driver (swrast_dri.so of libgl1-mesa-dri 22.3, llvmpipe here) allocates a 128-byte
// block in a one-time initialisation when the first GLX context or config is made, and keeps it
// in its own static data. libGLX_mesa unloads the driver when Qt tears its GL integration down,
// before LeakSanitizer looks at the heap at exit: the block is then reachable from nowhere and
// reported as a leak of an unknown module. Keeping the driver mapped keeps its data a root, so
// the report shows only leaks of our own and of libraries still loaded; nothing is suppressed.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" int dlclose(void *handle)
{
    using Close = int (*)(void *);
    static const Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
        static const char kSuffix[] = "_dri.so";
        const size_t length = std::strlen(map->l_name);
        if (length >= sizeof(kSuffix) - 1
            && std::strcmp(map->l_name + length - (sizeof(kSuffix) - 1), kSuffix) == 0)
            return 0;
    }
    return next(handle);
}
