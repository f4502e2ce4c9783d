// The PNG reader: a PNG file (any color type, depth and interlace) decoded like the
// BMP of the same picture, through the shared fill. Palette and grey images are
// indexed images; true color images (with or without alpha) are converting-mode
// images like 24-bit BMPs.
//
// Transparency: a palette entry (or grey value) made transparent by tRNS becomes the
// image's transparent index, as if `*<index>` stood before the line, for this image
// only. A true color pixel whose alpha (or tRNS color match) is below 128 is stored as
// a pixel of the statements' transparent color would be; when the statements give no
// transparent color (the key is an index), alpha is ignored and the pixel keeps its
// stored color.
#pragma once

#include "messages/status.hpp"
#include "platform/file.hpp"
#include "readers/decoded_image.hpp"
#include "readers/image_sink.hpp"
#include "readers/png_decoder.hpp"
#include "readers/reader_memory.hpp"
#include "settings/image_params.hpp"

namespace zem {

class MessageSink;

// The text of the framed failure line for a decoder failure.
Message<> pngFailureMessage(PngFailure failure);

// Decodes the opened file as one sheet and hands it to the sink.
Status readPngSheet(File& file, const ImageParams& params, ReaderMemory& memory, MessageSink& messages,
                    ImageSink& sink);

}  // namespace zem
