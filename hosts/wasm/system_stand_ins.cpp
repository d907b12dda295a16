// What the module's C library declares but does not have: a module loads no shared libraries
// and starts no other programs. Each call fails as it fails on a system without the library or
// the call, so the callers take their way for that (play reads plain lines, no browser is
// opened).

#include <dlfcn.h>
#include <spawn.h>

#include <cerrno>

extern "C" {

void* dlopen(const char*, int) { return nullptr; }
void* dlsym(void*, const char*) { return nullptr; }
int dlclose(void*) { return 0; }

int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                 char* const[], char* const[]) {
  return ENOSYS;
}
}
