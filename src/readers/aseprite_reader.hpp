// The Aseprite reader: a sprite file (.aseprite, .ase) read as the sheet of its frames
// stacked top to bottom (frame i fills rows i x height .. i x height + height - 1),
// each frame drawn as the editor exports it (aseprite_compose.hpp), through the
// shared fill like a PNG of that sheet:
// - an indexed sprite is an indexed image: the palette in force at the first frame,
//   the header's transparent index as the image's transparent index (as a PNG's tRNS
//   entry is);
// - an RGBA sprite is a true colour image, a grey sprite a grey image with alpha: a
//   pixel whose alpha is below 128 is stored as a pixel of the statements' key colour.
// The sprite's tags and frame height go to the sink with the image (SheetFrames).
#pragma once

#include "messages/status.hpp"
#include "platform/file.hpp"
#include "readers/aseprite_file.hpp"
#include "readers/image_sink.hpp"
#include "readers/reader_memory.hpp"
#include "settings/image_params.hpp"

namespace zem {

class MessageSink;

// The text of the framed failure line for a reader failure.
Message<> asepriteFailureMessage(aseprite::Failure failure);

// Decodes the opened file as one sheet and hands it to the sink.
Status readAsepriteSheet(File& file, const ImageParams& params, ReaderMemory& memory, MessageSink& messages,
                         ImageSink& sink);

}  // namespace zem
