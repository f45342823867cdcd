// How much of the calling thread's stack is left: recursive walks of a statement's tree (binding,
// evaluation) check it and end the statement with an error before the stack runs out, whatever
// the frame sizes of the build (sanitizer builds use much bigger frames) and the thread's stack
// size.
//
// Thread safety: each thread measures its own stack.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace engine {

// Bytes kept free below the deepest check: enough for the non-recursive work (a built-in, the
// storage library, the error's own unwinding) done between two checks.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::size_t kStackReserve = 1024 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr std::size_t kStackReserve = 1024 * 1024;
#else
inline constexpr std::size_t kStackReserve = 256 * 1024;
#endif
#else
inline constexpr std::size_t kStackReserve = 256 * 1024;
#endif

// The lowest address of this thread's stack (stacks grow down on every platform we build for);
// 0 when it cannot be known.
inline std::uintptr_t StackLowEnd() {
  thread_local std::uintptr_t low = [] {
    std::uintptr_t result = 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* addr = nullptr;
      std::size_t size = 0;
      if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
        result = reinterpret_cast<std::uintptr_t>(addr);
      }
      pthread_attr_destroy(&attr);
    }
    return result;
  }();
  return low;
}

// Whether less than kStackReserve bytes of the stack are left below the caller's frame.
inline bool StackNearlyExhausted() {
  std::uintptr_t low = StackLowEnd();
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return low != 0 && here < low + kStackReserve;
}

}  // namespace engine
