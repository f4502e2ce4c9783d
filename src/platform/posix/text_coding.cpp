// Shift-JIS shown as UTF-8 on POSIX hosts: the C library's iconv (code page 932).
#include <iconv.h>

#include <memory>

#include "platform/sjis.hpp"

namespace zem {

namespace {

struct ConverterCloser {
    void operator()(void* converter) const { iconv_close(static_cast<iconv_t>(converter)); }
};

// A code page 932 character is at most two bytes and at most three in UTF-8.
constexpr std::size_t kUtf8BytesPerByte = 3;

}  // namespace

std::optional<std::string> shiftJisAsUtf8(std::string_view text) {
    const iconv_t opened = iconv_open("UTF-8", "CP932");
    if (opened == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    const std::unique_ptr<void, ConverterCloser> converter(opened);
    std::string in(text);
    std::string out(in.size() * kUtf8BytesPerByte, '\0');
    char* inAt = in.data();
    char* outAt = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    if (iconv(opened, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
        return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace zem
