// The texts of the failure lines that every image reader shares.
#pragma once

namespace zem {

inline constexpr char kReaderCouldNotOpen[] = "could not open";
inline constexpr char kReaderOutOfMemory[] = "Out of memory.";
inline constexpr char kReaderUnexpectedEnd[] = "Unexpect end of file.";

}  // namespace zem
