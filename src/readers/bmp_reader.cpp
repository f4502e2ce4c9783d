/*
 * Binds a BMP decoder to the caller's file for the length of one call and leaves the decoding to
 * the shared row routines, returning their status unchanged.
 */
#include "readers/bmp_reader.hpp"

#include "readers/bmp_decoder.hpp"
#include "readers/image_fill.hpp"

namespace zem {

Status decodeBmp(File& file, const ImageParams& params, ReaderMemory& memory, DecodedImage& image) {
    BmpDecoder decoder(file);
    return decodeRows(decoder, params, memory, image);
}

Status readBmpSheet(File& file, const ImageParams& params, ReaderMemory& memory, MessageSink& /*messages*/,
                    ImageSink& sink) {
    BmpDecoder decoder(file);
    return decodeSheet(decoder, params, memory, sink);
}

}  // namespace zem
