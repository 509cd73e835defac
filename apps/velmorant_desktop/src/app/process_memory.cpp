#include "app/process_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velmorant {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // Blocks under 32 MB come from the heap; up to 64 MB free at its top
  // stays there. Setting either also stops glibc moving them on its own.
  constexpr int kMapThreshold = 32 * 1024 * 1024;
  constexpr int kTrimThreshold = 64 * 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, kMapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#endif
}

}  // namespace velmorant
