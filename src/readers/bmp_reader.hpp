// The BMP reader: an uncompressed 1-, 4-, 8- (or, when converting, 24-) bit Windows
// BMP file decoded into a DecodedImage, enlarged by the zoom factor and converted to
// the output depth.
#pragma once

#include "messages/status.hpp"
#include "platform/file.hpp"
#include "readers/decoded_image.hpp"
#include "readers/image_sink.hpp"
#include "readers/reader_memory.hpp"
#include "settings/image_params.hpp"

namespace zem {

class MessageSink;

// Decodes the opened file. The failure is the framed line's text.
Status decodeBmp(File& file, const ImageParams& params, ReaderMemory& memory, DecodedImage& image);

// Decodes the opened file as one sheet and hands it to the sink.
Status readBmpSheet(File& file, const ImageParams& params, ReaderMemory& memory, MessageSink& messages,
                    ImageSink& sink);

}  // namespace zem
