#include "driver/statements.hpp"

namespace zem {

bool interpretLine(RunState& /*run*/, std::string_view /*line*/) { return true; }

}  // namespace zem
