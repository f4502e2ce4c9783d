// What the processor offers beyond the instruction set the program is built for, asked
// once; the vector kernels of the dither and the cutter are chosen by it.
#pragma once

namespace zem {

bool cpuHasSsse3();
bool cpuHasAvx2();

}  // namespace zem
