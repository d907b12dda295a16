// What the module's C library declares but does not have, for the entrena program under node: a
// module starts no other programs, so spawning one fails as a system without the call fails.

#include <spawn.h>

#include <cerrno>

extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*,
                            const posix_spawnattr_t*, char* const[], char* const[]) {
  return ENOSYS;
}
