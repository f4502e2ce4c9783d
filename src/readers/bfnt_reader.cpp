// Placeholder until the BFNT+ reader lands: every font image line fails to open.
#include "readers/bfnt_reader.hpp"

#include "driver/run_state.hpp"

namespace zem {

std::uint16_t BfntImage::width() const { return 0; }
std::uint16_t BfntImage::height() const { return 0; }
std::uint16_t BfntImage::firstCode() const { return 0; }
std::uint16_t BfntImage::lastCode() const { return 0; }

void BfntCloser::operator()(BfntImage* image) const { bfntClose(image); }

BfntHandle bfntOpen(std::FILE*, std::string_view) { return nullptr; }
int bfntReadRow(BfntImage&, TextWriter&, std::uint8_t*, int, int) { return -1; }
bool bfntAtEnd(const BfntImage&) { return true; }
void bfntClose(BfntImage* image) { delete image; }

bool convertBfnt(RunState& run, const ImageSpec&) {
    run.readerError("could not open");
    return false;
}

}  // namespace zem
