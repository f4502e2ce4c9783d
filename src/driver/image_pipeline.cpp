#include "driver/image_pipeline.hpp"

#include <array>
#include <cassert>
#include <string>

#include "archive/pattern_cutter.hpp"
#include "archive/pattern_limits.hpp"
#include "driver/frame_tags.hpp"
#include "driver/image_line.hpp"
#include "driver/input_files.hpp"
#include "driver/settings_warnings.hpp"
#include "driver/symbol_file.hpp"
#include "readers/aseprite_reader.hpp"
#include "readers/bfnt_reader.hpp"
#include "readers/bmp_reader.hpp"
#include "readers/content_format.hpp"
#include "readers/png_reader.hpp"

namespace zem {

namespace {

// One image format: the extension that selects it (empty: every path no other
// format takes), what it checks before the file is opened, and its decoder.
struct ImageReader {
    std::string_view extension;
    ContentFormat format;  // what the files it reads begin with
    Status (*check)(const ImageParams& params);
    Status (*decode)(File& file, const ImageParams& params, ReaderMemory& memory, MessageSink& messages,
                     ImageSink& sink);
};

Status acceptsAnyParams(const ImageParams&) {
    return Status::success();
}

// The formats, tried in order; the last one takes every other path.
constexpr std::array<ImageReader, 5> kImageReaders{{
    {".bmp", ContentFormat::Bmp, acceptsAnyParams, readBmpSheet},
    {".png", ContentFormat::Png, acceptsAnyParams, readPngSheet},
    {".aseprite", ContentFormat::Aseprite, acceptsAnyParams, readAsepriteSheet},
    {".ase", ContentFormat::Aseprite, acceptsAnyParams, readAsepriteSheet},
    {"", ContentFormat::Bfnt, checkBfntParams, decodeBfnt},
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
    LineImageSink(ImageWork& work, const ImageParams& params, std::string_view path, bool withSymbols)
        : work_(work), params_(params), path_(path), withSymbols_(withSymbols) {}

    // The limits of the archive, before the reader allocates: sheets are cut with the
    // line's params, characters each as one cell.
    Status admit(const PlannedImages& planned) override {
        const ImageParams params =
            planned.layout == PatternLayout::sheet ? params_ : characterParams(params_, planned.width, planned.height);
        return checkPatternLimits(work_.cut.counters, params, {planned.width, planned.height, planned.count});
    }

    Status begin(const ImageFacts& facts) override {
        layout_ = facts.layout;
        frames_ = facts.frames;
        std::uint32_t width = facts.width;
        std::uint32_t height = facts.height;
        if (facts.layout == PatternLayout::sheet) {
            const CellGeometry& g = params_.geometry;
            width = cellExtent(g.cellWidth, g.divisionsX, facts.width);
            height = cellExtent(g.cellHeight, g.divisionsY, facts.height);
            if (width > facts.width || height > facts.height) {
                work_.warnings.warn(msg::WarnCellLargerThanImage, std::string(path_).c_str(), width, height,
                                    facts.width, facts.height);
            }
        }
        if (withSymbols_ && work_.symbols != nullptr) {
            work_.symbols->writeImageSize(imageSymbolName(path_), width, height);
        }
        return Status::success();
    }

    Status image(DecodedImage& image, std::int32_t sequence) override {
        ImageParams params = params_;
        std::string name;
        if (layout_ == PatternLayout::sheet) {
            name = imageDisplayName(path_);
        } else {
            assert(image.bitsPerPixel == kIndexedDepth);
            params = characterParams(params_, image.width, image.height);
            name = sequence == 0 ? std::string(path_) : std::string();
        }
        params.key = image.key;
        if (image.transparencyDropped) {
            work_.warnings.warn(msg::WarnTransparencyIgnored, std::string(path_).c_str());
        }
        PatternSource source = image.patternSource();
        CutContext context = work_.cut;
        CutSummary summary;
        if (Status cut = cutPatterns(context, source, params, name, summary); !cut) {
            return cut;
        }
        if (sequence == 0) {
            writeImageProgress(context, summary);
        }
        if (frames_ != nullptr) {
            warnPaletteChange(work_, path_, *frames_);
            const CellGrid grid = layOutGrid(image.width, image.height, params.geometry);
            writeFrameTags(work_, {path_, *frames_, grid, params.geometry, zoomFactor(params.zoom),
                                   summary.patternsBefore, withSymbols_});
        }
        return Status::success();
    }

private:
    ImageWork& work_;
    const ImageParams& params_;
    std::string_view path_;
    bool withSymbols_;
    PatternLayout layout_ = PatternLayout::sheet;
    const SheetFrames* frames_ = nullptr;  // a sheet of frames: what they are
};

Status checkOpenDecode(ImageWork& work, const ImageParams& params, std::string_view path, bool withSymbols) {
    const ImageReader& reader = readerFor(path);
    // Where failures are lines of their own, a file is opened and its content compared
    // with the reader its name chose before the reader's own checks, so that the line
    // says what the file is; zem's Shift-JIS form keeps its order and lines.
    const bool contentFirst = work.cut.messages.framesDiagnostics();
    if (!contentFirst) {
        if (Status accepted = reader.check(params); !accepted) {
            return accepted;
        }
    }
    InputFile input = work.inputs.openImage(path);
    if (input.notRegular) {
        return Status::failure(msg::ImageNotRegular, work.inputs.lastTried());
    }
    if (!input) {
        Status failed = Status::failure(msg::ImageCannotOpen);
        failed.because(work.inputs.lastReason());
        return failed;
    }
    if (contentFirst) {
        if (const ContentFormat content = contentFormatOf(input.file); content != reader.format) {
            return contentMismatch(content, path);
        }
        if (Status accepted = reader.check(params); !accepted) {
            return accepted;
        }
    }
    LineImageSink sink(work, params, path, withSymbols);
    return reader.decode(input.file, params, work.readers, work.cut.messages, sink);
}

}  // namespace

Status convertImage(ImageWork& work, const ImageParams& params, std::string_view path, bool withSymbols) {
    Status status = checkOpenDecode(work, params, path, withSymbols);
    if (!status) {
        status.about(path);
    }
    return status;
}

}  // namespace zem
