#include "driver/image_pipeline.hpp"

#include <array>
#include <cassert>
#include <string>

#include "archive/pattern_cutter.hpp"
#include "archive/pattern_limits.hpp"
#include "driver/image_line.hpp"
#include "driver/run_files.hpp"
#include "driver/run_state.hpp"
#include "readers/bfnt_reader.hpp"
#include "readers/bmp_reader.hpp"
#include "readers/png_reader.hpp"

namespace zem {

namespace {

// One image format: the extension that selects it (empty: every path no other
// format takes), what it checks before the file is opened, and its decoder.
struct ImageReader {
    std::string_view extension;
    Status (*check)(const ImageParams& params);
    Status (*decode)(File& file, const ImageParams& params, ReaderMemory& memory, MessageSink& messages,
                     ImageSink& sink);
};

Status acceptsAnyParams(const ImageParams&) {
    return Status::success();
}

// The formats, tried in order; the last one takes every other path.
constexpr std::array<ImageReader, 3> kImageReaders{{
    {".bmp", acceptsAnyParams, readBmpSheet},
    {".png", acceptsAnyParams, readPngSheet},
    {"", checkBfntParams, decodeBfnt},
}};

const ImageReader& readerFor(std::string_view path) {
    for (const ImageReader& reader : kImageReaders) {
        if (reader.extension.empty() || hasExtension(path, reader.extension)) {
            return reader;
        }
    }
    return kImageReaders.back();
}

// A character is one pattern: one cell as large as the image, with the line's offsets.
CellGeometry wholeImageGeometry(const CellGeometry& line, std::uint32_t width, std::uint32_t height) {
    CellGeometry geometry;
    geometry.cellWidth = width;
    geometry.cellHeight = height;
    geometry.offsetX = line.offsetX;
    geometry.offsetY = line.offsetY;
    geometry.divHeight = height;
    return geometry;
}

// The params a character is cut with, but for its key: 8 bits, one whole cell.
ImageParams characterParams(const ImageParams& line, std::uint32_t width, std::uint32_t height) {
    ImageParams params = line;
    params.bitsPerPixel = kIndexedDepth;
    params.geometry = wholeImageGeometry(line.geometry, width, height);
    return params;
}

// Receives what a reader decoded: symbol constants, cutting, progress lines.
class LineImageSink final : public ImageSink {
public:
    LineImageSink(RunState& run, std::string_view path, bool withSymbols)
        : run_(run), path_(path), withSymbols_(withSymbols) {}

    // The limits of the archive, before the reader allocates: sheets are cut with the
    // line's params, characters each as one cell.
    Status admit(const PlannedImages& planned) override {
        const ImageParams params = planned.layout == PatternLayout::sheet
                                       ? run_.params
                                       : characterParams(run_.params, planned.width, planned.height);
        return checkPatternLimits(run_.counters, params, {planned.width, planned.height, planned.count});
    }

    Status begin(const ImageFacts& facts) override {
        layout_ = facts.layout;
        std::uint32_t width = facts.width;
        std::uint32_t height = facts.height;
        if (facts.layout == PatternLayout::sheet) {
            const CellGeometry& g = run_.params.geometry;
            width = cellExtent(g.cellWidth, g.divisionsX, facts.width);
            height = cellExtent(g.cellHeight, g.divisionsY, facts.height);
            if (width > facts.width || height > facts.height) {
                run_.warnings.warn(msg::WarnCellLargerThanImage, std::string(path_).c_str(), width, height, facts.width,
                                   facts.height);
            }
        }
        if (withSymbols_ && run_.symbols) {
            run_.symbols->writeImageSize(imageSymbolName(path_), width, height);
        }
        return Status::success();
    }

    Status image(DecodedImage& image, std::int32_t sequence) override {
        ImageParams params = run_.params;
        std::string name;
        if (layout_ == PatternLayout::sheet) {
            // An indexed sheet is cut with the key it was decoded with: the statements'
            // key, or a PNG's own transparent index (the fill leaves an indexed key as
            // it was given).
            ImageParams decodedWith = run_.params;
            decodedWith.key = image.key;
            params.key = keyForCutter(decodedWith, image.key);
            name = imageDisplayName(path_);
        } else {
            assert(image.depth == kIndexedDepth);
            params = characterParams(run_.params, image.pixelWidth, image.pixelHeight);
            params.key = image.key;
            name = sequence == 0 ? std::string(path_) : std::string();
        }
        PatternSource source = image.patternSource();
        CutContext context = run_.cutContext();
        CutSummary summary;
        if (Status cut = cutPatterns(context, source, params, name, summary); !cut) {
            return cut;
        }
        if (sequence == 0) {
            writeImageProgress(context, summary);
        }
        return Status::success();
    }

private:
    RunState& run_;
    std::string_view path_;
    bool withSymbols_;
    PatternLayout layout_ = PatternLayout::sheet;
};

}  // namespace

namespace {

Status refuseCheckOpenDecode(RunState& run, std::string_view path, bool withSymbols) {
    if (Status refused = refuseRunFileAsImage(run, path); !refused) {
        return refused;
    }
    const ImageReader& reader = readerFor(path);
    if (Status accepted = reader.check(run.params); !accepted) {
        return accepted;
    }
    InputFile input = run.inputs.openImage(path);
    if (input.notRegular) {
        return Status::failure(msg::ImageNotRegular, run.inputs.lastTried());
    }
    if (!input) {
        return Status::failure(msg::ImageCannotOpen);
    }
    LineImageSink sink(run, path, withSymbols);
    return reader.decode(input.file, run.params, run.readers, run.messages, sink);
}

}  // namespace

Status convertImage(RunState& run, std::string_view path, bool withSymbols) {
    Status status = refuseCheckOpenDecode(run, path, withSymbols);
    if (!status) {
        status.about(path);
    }
    return status;
}

}  // namespace zem
