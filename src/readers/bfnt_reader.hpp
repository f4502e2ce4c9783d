// The BFNT+ reader: every character of a font file decoded into one image (enlarged
// by the zoom, dithered to the halftone palette in halftone mode) and handed to an
// ImageSink. The file layer is in bfnt_file.hpp.
#pragma once

#include "messages/status.hpp"
#include "platform/file.hpp"
#include "readers/bfnt_file.hpp"
#include "readers/image_sink.hpp"
#include "readers/reader_memory.hpp"
#include "settings/image_params.hpp"

namespace zem {

class MessageSink;

// What is checked before the file is opened: fonts are read at 8 bits only.
Status checkBfntParams(const ImageParams& params);

// Decodes the opened file, which the reader takes over. Tells the sink the character
// size, then hands it one image per character. Row diagnostics go to the console.
Status decodeBfnt(File& file, const ImageParams& params, ReaderMemory& memory, MessageSink& messages, ImageSink& sink);

}  // namespace zem
