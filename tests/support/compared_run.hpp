// One in-process run for comparing two runs of the same picture stored in two forms
// (a PNG and its BMP, a sprite and the PNG of its frames): its exit status, its
// messages (at -v2 unless another verbosity option is given) with the folder written
// as <DIR> and the image's file name as the other form's, its archive and its symbol
// file.
#pragma once

#include <optional>
#include <string>

#include "support/test_support.hpp"

namespace zem::test {

struct ComparedRun {
    int status = -1;
    std::string console;
    std::optional<Bytes> archive;
    std::optional<Bytes> symbols;
};

// Runs `settings` (written as set.txt in `dir`); `image` in the messages reads `shownAs`.
ComparedRun runForComparison(const TempDir& dir, const std::string& settings, const std::string& image,
                             const std::string& shownAs, const std::string& verbosity = "-v2");

}  // namespace zem::test
