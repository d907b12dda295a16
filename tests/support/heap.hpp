#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define ENTRENA_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENTRENA_HEAP_FROM_SANITIZER 1
#endif
#endif

#ifdef ENTRENA_HEAP_FROM_SANITIZER
// The sanitizer runtime's own count (sanitizer/allocator_interface.h, which g++ does not ship).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace test_support {

// The bytes the process has allocated and not yet freed: what the address sanitizer's allocator
// counts when it is in use, the C library's allocator's count otherwise. A test compares two
// readings taken around what it measures, on its own thread.
inline std::size_t HeapInUse() {
#ifdef ENTRENA_HEAP_FROM_SANITIZER
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

}  // namespace test_support
