#include "whole_file.hpp"

#include <cstdio>

#include "platform/file.hpp"
#include "platform/replacing_file.hpp"

namespace zemdump {

namespace {

// The bytes into the temporary file, which then takes the final name.
bool writeAndPlace(zem::ReplacingFile& output, std::span<const std::uint8_t> bytes) {
    zem::File file = output.takeFile();
    return std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() && file.close() && output.commit();
}

}  // namespace

bool writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
    zem::ReplacingFile output = zem::ReplacingFile::create(path);
    if (output && writeAndPlace(output, bytes)) {
        return true;
    }
    error = "cannot write '" + path + "'";
    return false;
}

}  // namespace zemdump
