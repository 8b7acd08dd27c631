#pragma once
// The permission bits a new file of the user's gets, for files made under a private temporary
// name and renamed into place.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <cstring>

namespace kov {

// The process's umask, read without changing it (umask() would change it for every thread for
// a moment). 022 when the system does not tell.
inline mode_t ProcessUmask() {
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value);
                break;
            }
        }
        std::fclose(f);
    }
    return mask;
}

// `mode` as a new file of the user's would have it.
inline mode_t NewFileMode(mode_t mode = 0666) { return mode & 0777 & ~ProcessUmask(); }

}  // namespace kov
