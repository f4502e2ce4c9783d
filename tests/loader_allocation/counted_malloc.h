/* Read before everything else in the loader built for the allocation tests: the C
 * library's allocation functions, called from the loader, go through counters first. */
#ifndef ZEM_COUNTED_MALLOC_H
#define ZEM_COUNTED_MALLOC_H

#include <stdlib.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Calls of malloc, calloc, realloc and free made by the loader so far. */
extern unsigned long zemCountedCalls;

void* zemCountedMalloc(size_t size);
void* zemCountedCalloc(size_t count, size_t size);
void* zemCountedRealloc(void* block, size_t size);
void zemCountedFree(void* block);

#ifdef __cplusplus
}
#endif

#ifndef ZEM_COUNTED_MALLOC_DEFINITIONS
#define malloc zemCountedMalloc
#define calloc zemCountedCalloc
#define realloc zemCountedRealloc
#define free zemCountedFree
#endif

#endif /* ZEM_COUNTED_MALLOC_H */
