/*
 * Sets two glibc malloc limits; fixing the threshold also stops glibc from raising it by itself.
 */
#include "core/memory.h"

#include <malloc.h>

namespace orv {

void bound_heap_memory() {
  mallopt(M_ARENA_MAX, 2);
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
}

}  // namespace orv
