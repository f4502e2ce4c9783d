// The shared fill behind every pixel-row format: from a RowDecoder's stored rows to
// a DecodedImage at the output depth, enlarged by the zoom, converted or kept indexed.
#pragma once

#include <cstdint>

#include "messages/status.hpp"
#include "readers/decoded_image.hpp"
#include "readers/image_sink.hpp"
#include "readers/reader_memory.hpp"
#include "readers/row_decoder.hpp"
#include "settings/image_params.hpp"

namespace zem {

// Reads the header, checks sizes (before anything large is allocated) against the
// input and the memory budget, and fills `image`; its key is the one the cutter
// takes (DecodedImage::key). The failure is the framed line's text.
Status decodeRows(RowDecoder& decoder, const ImageParams& params, ReaderMemory& memory, DecodedImage& image);

// A whole sheet through `decoder`: decodeRows, with the sink's admit asked after the
// memory budget and before the image is allocated, then the sink is told the image's
// size (and `frames`, when the sheet is a stack of frames, as the decode has left
// them) and handed the image.
Status decodeSheet(RowDecoder& decoder, const ImageParams& params, ReaderMemory& memory, ImageSink& sink,
                   const SheetFrames* frames = nullptr);

}  // namespace zem
