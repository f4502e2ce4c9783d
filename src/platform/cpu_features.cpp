/*
 * Asks the processor about each feature once, on the first call, and keeps the answer in a
 * function-local static; on anything but x86 both answers are a constant false.
 */
#include "platform/cpu_features.hpp"

namespace zem {

#if defined(__x86_64__) || defined(__i386__)

bool cpuHasSsse3() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}

bool cpuHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

#else

bool cpuHasSsse3() {
    return false;
}

bool cpuHasAvx2() {
    return false;
}

#endif

}  // namespace zem
