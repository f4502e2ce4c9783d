/*
 * Pattern archive loader: checks a whole archive once when it is opened (a file as its
 * bytes are read), keeps an index of its records, and decodes the run-coded rows of any
 * pattern on request.
 *
 * Every read goes through the bounds of the data block; sizes read from the file are
 * combined in 64-bit arithmetic before they are compared with the block size.
 */
#include "zem_loader.h"

#include <assert.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- layout ---------------------------------------------------------------------- */

static const char kMagic[] = "ZEM:8";
/* Offsets in this enum count from the start of a record, whose first two bytes are the headerSize
   word itself, so a head occupies 2 + headerSize bytes. With a name block of N = 8, a long record
   has headerSize 14 + 8 = 22: the block fills record bytes 16 to 23 and the rows start at byte 24. */
enum {
    kMagicLength = 5,
    kCountOffset = 6,
    kHeadSizeField = 2,    /* the headerSize word that opens a record */
    kShortHeaderSize = 10, /* width, height, linebytes, tcolor, offsetX */
    kLongHeaderBase = 14,  /* ... offsetY, divHeight, then the name block */
    kDeepHeaderBase = 18,  /* ... name block, depth byte, three key color bytes */
    kNameBlockOffset = 16, /* record offset of the name block (long and deep forms) */
    kNameBlockUnit = 4,
    kDescriptorBytes = 4,
    kRowAlignment = 4
};

/* Index of one record, filled in while the archive is checked. */
typedef struct RecordEntry {
    /* Positions are kept as offsets rather than pointers, because the block of a file being read
       can move each time it grows. */
    uint64_t offset;     /* record start (its headerSize field) */
    uint64_t rowsOffset; /* first stored row */
    /* Head and rows together, so offset + size is where the next record starts. */
    uint64_t size;
    uint16_t headerSize;
    uint16_t width;
    uint16_t height;
    uint16_t linebytes;
    uint16_t tcolor;
    int16_t offsetX;
    int16_t offsetY;
    /* Short records store none; readRecordHead copies the height here for them. */
    uint16_t divHeight;
    uint8_t form;
    uint8_t bitsPerPixel;
    /* Counts its own length byte. One byte is enough, since the length comes from a single byte of
       the record. */
    uint8_t nameBlockLength; /* 0 when there is no name block */
    /* Set by checkRows, not by the head: it depends on what the stored rows contain. */
    uint8_t runCoded;
} RecordEntry;

struct ZemArchive {
    /* Points into `owned` for a file, and at the caller's borrowed block for memory. */
    const uint8_t* data;
    size_t size;
    uint8_t* owned; /* the file's bytes when opened from a file, else NULL */
    /* Size of the block as allocated. It is handed back to the allocator on release, so it must
       follow every change of `owned`. */
    size_t ownedSize;
    uint32_t patternCount;
    /* One entry per pattern, in file order; NULL when patternCount is 0. */
    RecordEntry* records;
    /* A copy, so the caller's ZemAllocator struct may go away after opening. What its `user`
       pointer refers to must still work in zemClose. */
    ZemAllocator allocator; /* everything above was allocated through it */
};

long zemLoaderVersion(void) {
    return ZEM_LOADER_VERSION;
}

/* ---- memory ---------------------------------------------------------------------- */

static void* standardAllocate(void* user, size_t size) {
    (void)user;
    return malloc(size);
}

/* The C library keeps track of block sizes itself, so oldSize matters just to caller-provided
   allocators. */
static void* standardReallocate(void* user, void* block, size_t oldSize, size_t newSize) {
    (void)user;
    (void)oldSize;
    return realloc(block, newSize);
}

static void standardRelease(void* user, void* block, size_t size) {
    (void)user;
    (void)size;
    free(block);
}

/* Used whenever the caller gives no allocator. Its `user` is NULL because the three functions
   above ignore it. */
static const ZemAllocator kStandardAllocator = {standardAllocate, standardReallocate, standardRelease, NULL};

/* Callers must not ask for zero bytes: an allocator is promised a size above 0. That is why
   indexArchive skips the index when there are no patterns. */
static void* allocateBlock(const ZemAllocator* allocator, size_t size) {
    assert(size > 0);
    return allocator->allocate(allocator->user, size);
}

/* Accepting NULL lets zemClose release a half-built archive, where the index or the file block may
   not exist yet, without passing NULL on to the caller's release function. */
static void releaseBlock(const ZemAllocator* allocator, void* block, size_t size) {
    if (block != NULL) {
        allocator->release(allocator->user, block, size);
    }
}

/* A block of `newSize` bytes holding what `block` held (as far as both reach); NULL,
 * with `block` untouched, when there is no memory. */
static void* reallocateBlock(const ZemAllocator* allocator, void* block, size_t oldSize, size_t newSize) {
    void* moved;
    assert(newSize > 0);
    /* The first growth of a file's block arrives here with no block yet. */
    if (block == NULL) {
        return allocateBlock(allocator, newSize);
    }
    if (allocator->reallocate != NULL) {
        return allocator->reallocate(allocator->user, block, oldSize, newSize);
    }
    /* Without a reallocate function the move is done by hand. The old block is released after the
       copy, so a failed allocation leaves the contents intact for the caller. */
    moved = allocateBlock(allocator, newSize);
    if (moved != NULL) {
        /* The smaller size is the limit in both directions: growing from 65536 to 131072 copies
           65536 bytes, shrinking from 65536 to 1100 copies 1100. */
        memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
        releaseBlock(allocator, block, oldSize);
    }
    return moved;
}

/* Little-endian, built byte by byte, so it works at odd addresses and on any host byte order.
   Bytes 0x10 0x04 give 0x0410 = 1040. The caller must have checked that two bytes are there. */
static uint16_t readWord(const uint8_t* p) {
    return (uint16_t)(p[0] | (p[1] << 8));
}

/* Reads a two's complement word without relying on how a compiler converts a too-large value to
   int16_t: 0xFFFE is 65534, and 65534 - 65536 = -2. */
static int16_t readSignedWord(const uint8_t* p) {
    const uint16_t value = readWord(p);
    return value >= 0x8000u ? (int16_t)((int32_t)value - 0x10000) : (int16_t)value;
}

/* The 0 for unknown depths doesn't reach the divisions in walkRow, because readRecordHead lets
   through just the depths 8, 16, 24 and 32. */
uint32_t zemBytesPerPixel(uint32_t bitsPerPixel) {
    switch (bitsPerPixel) {
        case 8:
            return 1;
        case 16:
            return 2;
        case 24:
            return 3;
        case 32:
            return 4;
        default:
            return 0;
    }
}

/* Adds 3 and clears the two low bits, which works because the alignment is a power of two: 5
   becomes 8, 8 stays 8, 0 stays 0. */
static uint32_t roundUpToRow(uint32_t value) {
    return (value + (kRowAlignment - 1)) & ~(uint32_t)(kRowAlignment - 1);
}

/* ---- diagnostics ----------------------------------------------------------------- */

static ZemError fail(ZemDiagnostic* diagnostic, ZemError code, int32_t pattern, uint64_t offset, const char* format,
                     ...) {
    /* Fills the diagnostic when there is one and returns `code` either way, so a check can report
       and leave in one return statement. */
    if (diagnostic != NULL) {
        const size_t capacity = sizeof diagnostic->text;
        int used;
        va_list args;
        diagnostic->code = code;
        diagnostic->pattern = pattern;
        diagnostic->offset = offset;
        /* Negative numbers mark failures of the archive as a whole, and their text leaves out the
           pattern. */
        if (pattern >= 0) {
            used = snprintf(diagnostic->text, capacity, "pattern %ld at byte %llu: ", (long)pattern,
                            (unsigned long long)offset);
        } else {
            used = snprintf(diagnostic->text, capacity, "at byte %llu: ", (unsigned long long)offset);
        }
        /* The message is appended right after the prefix, over its terminating zero. vsnprintf
           cuts a long message, such as one with a long path, to the room left and still terminates
           it. */
        if (used >= 0 && (size_t)used < capacity) {
            va_start(args, format);
            vsnprintf(diagnostic->text + used, capacity - (size_t)used, format, args);
            va_end(args);
        }
    }
    return code;
}

/* Resets every field, so a diagnostic struct reused after an earlier failure doesn't keep the old
   message. */
static void succeed(ZemDiagnostic* diagnostic) {
    if (diagnostic != NULL) {
        diagnostic->code = ZEM_OK;
        diagnostic->pattern = -1;
        diagnostic->offset = 0;
        diagnostic->text[0] = '\0';
    }
}

/* There is no default case, so a compiler that checks enum switches can point out a new code
   without a name. Values outside the enum leave the switch and reach the last return. The strings
   are literals and must not be freed. */
const char* zemErrorName(ZemError code) {
    switch (code) {
        case ZEM_OK:
            return "ZEM_OK";
        case ZEM_E_ARGUMENT:
            return "ZEM_E_ARGUMENT";
        case ZEM_E_BUFFER_TOO_SMALL:
            return "ZEM_E_BUFFER_TOO_SMALL";
        case ZEM_E_NO_MEMORY:
            return "ZEM_E_NO_MEMORY";
        case ZEM_E_IO:
            return "ZEM_E_IO";
        case ZEM_E_TOO_SHORT:
            return "ZEM_E_TOO_SHORT";
        case ZEM_E_MAGIC:
            return "ZEM_E_MAGIC";
        case ZEM_E_RECORD_TRUNCATED:
            return "ZEM_E_RECORD_TRUNCATED";
        case ZEM_E_HEADER_SIZE:
            return "ZEM_E_HEADER_SIZE";
        case ZEM_E_NAME_BLOCK:
            return "ZEM_E_NAME_BLOCK";
        case ZEM_E_DEPTH:
            return "ZEM_E_DEPTH";
        case ZEM_E_LINEBYTES:
            return "ZEM_E_LINEBYTES";
        case ZEM_E_SEGMENT_MISALIGNED:
            return "ZEM_E_SEGMENT_MISALIGNED";
        case ZEM_E_SEGMENT_OVERRUN:
            return "ZEM_E_SEGMENT_OVERRUN";
        case ZEM_E_ROW_OVERRUN:
            return "ZEM_E_ROW_OVERRUN";
        case ZEM_E_ROW_INCOMPLETE:
            return "ZEM_E_ROW_INCOMPLETE";
        case ZEM_E_COUNT_MISMATCH:
            return "ZEM_E_COUNT_MISMATCH";
        case ZEM_E_TRAILING_DATA:
            return "ZEM_E_TRAILING_DATA";
        case ZEM_E_TOO_LARGE:
            return "ZEM_E_TOO_LARGE";
    }
    return "ZEM_E_UNKNOWN";
}

/* Must be extended together with zemErrorName when a code is added; a missing case would fall
   through to the "unknown error code" text. */
const char* zemErrorText(ZemError code) {
    switch (code) {
        case ZEM_OK:
            return "no error";
        case ZEM_E_ARGUMENT:
            return "a null pointer or a number out of range";
        case ZEM_E_BUFFER_TOO_SMALL:
            return "the buffer is too small for the pattern";
        case ZEM_E_NO_MEMORY:
            return "out of memory";
        case ZEM_E_IO:
            return "the file cannot be opened or read";
        case ZEM_E_TOO_SHORT:
            return "too short for the header and palette";
        case ZEM_E_MAGIC:
            return "not a pattern archive";
        case ZEM_E_RECORD_TRUNCATED:
            return "a record runs past the end of the data";
        case ZEM_E_HEADER_SIZE:
            return "a record's header size fits no record form";
        case ZEM_E_NAME_BLOCK:
            return "a malformed name block";
        case ZEM_E_DEPTH:
            return "a depth other than 16, 24 or 32 bits";
        case ZEM_E_LINEBYTES:
            return "a row length that is not a multiple of 4";
        case ZEM_E_SEGMENT_MISALIGNED:
            return "a run that is no whole number of pixels";
        case ZEM_E_SEGMENT_OVERRUN:
            return "runs longer than the row";
        case ZEM_E_ROW_OVERRUN:
            return "stored bytes past the end of the row";
        case ZEM_E_ROW_INCOMPLETE:
            return "a row whose runs do not cover its width";
        case ZEM_E_COUNT_MISMATCH:
            return "the pattern count differs from the records";
        case ZEM_E_TRAILING_DATA:
            return "bytes after the last record";
        case ZEM_E_TOO_LARGE:
            return "the archive is larger than the most allowed";
    }
    return "unknown error code";
}

/* ---- small pure checks ----------------------------------------------------------- */

static int hasMagic(const uint8_t* data) {
    /* Needs five readable bytes, which checkHeader makes sure of first. Comparing kMagicLength
       bytes leaves out the terminating zero of kMagic. */
    return memcmp(data, kMagic, kMagicLength) == 0;
}

static int isDeepDepth(uint8_t depth) {
    return depth == 16 || depth == 24 || depth == 32;
}

/* A name block: a multiple of 4 long, at least 4, its last byte the zero that ends the name. */
static int isSoundNameBlock(const uint8_t* block, uint32_t length) {
    /* The order matters: the length test comes first, because with length 0 the index length - 1
       would wrap around. The multiple-of-4 rule also caps a one-byte length at 252. */
    return length >= kNameBlockUnit && length % kNameBlockUnit == 0 && block[length - 1] == 0;
}

static int isSoundLinebytes(uint16_t linebytes) {
    /* Zero passes. Such a row holds no descriptor, so walkRow accepts it just for a pattern of
       width 0. */
    return linebytes % kRowAlignment == 0;
}

/* What a row walk found wrong, and where (byte position within the row). */
typedef struct RowFault {
    ZemError code;
    /* Relative to the row start; checkRows turns it into an archive offset. */
    uint32_t position;
    /* What `first` and `second` hold depends on the code: bytes covered and row width for an
       incomplete row, the two descriptor counts for a misaligned one, bytes reached and row width
       for a segment overrun, bytes stored and bytes left for a row overrun. */
    uint32_t first;
    uint32_t second;
} RowFault;

/* Receives the opaque runs of a row while it is walked (the decoders). */
typedef struct OpaqueSink {
    /* `bytes` points straight into the archive data, and walkRow calls this with a pixelCount
       above 0 and a run that ends within the row width. */
    void (*take)(void* context, uint32_t firstPixel, const uint8_t* bytes, uint32_t pixelCount);
    void* context;
} OpaqueSink;

/*
 * Walks the segments of one stored row: descriptors and stored bytes until the counts
 * add up to the row width in bytes, everything inside the row's `linebytes`. Hands each
 * opaque run to `sink` when one is given. Reports whether the row is a single segment
 * storing the whole row.
 */
static RowFault walkRow(const uint8_t* row, uint32_t linebytes, uint32_t rowBytes, uint32_t bytesPerPixel,
                        const OpaqueSink* sink, int* plainRow) {
    RowFault fault = {ZEM_OK, 0, 0, 0};
    /* `position` counts stored bytes and `covered` counts decoded bytes. For width 10 at 8 bits
       and linebytes 16, the segments (3, 5) and (2, 0) go like this: the first descriptor and its
       5 bytes padded to 8 bring position to 12 and covered to 8; the second brings them to 16 and
       10, and the row is done. */
    uint32_t position = 0;
    uint32_t covered = 0;
    uint32_t segments = 0;
    int plain = 1;
    /* A row of width 0 needs no segment and counts as plain. An empty segment (0, 0) covers
       nothing but still moves position on by 4, so the walk ends at linebytes at the latest. */
    while (covered < rowBytes) {
        uint32_t transparentBytes;
        uint32_t opaqueBytes;
        /* Both position and linebytes are multiples of 4, so position can't pass linebytes when
           the padding of a run is added. The descriptor must fit here before its two words are
           read. */
        if ((uint64_t)position + kDescriptorBytes > linebytes) {
            fault.code = ZEM_E_ROW_INCOMPLETE;
            fault.position = position;
            fault.first = covered;
            fault.second = rowBytes;
            return fault;
        }
        transparentBytes = readWord(row + position);
        opaqueBytes = readWord(row + position + 2);
        /* Counts are in bytes, so at 24 bits a descriptor (4, 6) fails: 4 is no multiple of 3. The
           divisions into pixels further down rely on this, and bytesPerPixel must not be 0. */
        if (transparentBytes % bytesPerPixel != 0 || opaqueBytes % bytesPerPixel != 0) {
            fault.code = ZEM_E_SEGMENT_MISALIGNED;
            fault.position = position;
            fault.first = transparentBytes;
            fault.second = opaqueBytes;
            return fault;
        }
        /* Checked before any run is handed on, so a sink can write into a buffer of exactly one
           row without a bounds test of its own. */
        if ((uint64_t)covered + transparentBytes + opaqueBytes > rowBytes) {
            fault.code = ZEM_E_SEGMENT_OVERRUN;
            fault.position = position;
            fault.first = covered + transparentBytes + opaqueBytes;
            fault.second = rowBytes;
            return fault;
        }
        position += kDescriptorBytes;
        if ((uint64_t)position + opaqueBytes > linebytes) {
            fault.code = ZEM_E_ROW_OVERRUN;
            fault.position = position;
            fault.first = opaqueBytes;
            /* Can't wrap: the descriptor was just found to end within linebytes. */
            fault.second = linebytes - position;
            return fault;
        }
        /* The transparent part is stepped over first, so `covered` is the start of the opaque run
           when the sink is called: at 24 bits, 6 bytes covered means pixel 2. Transparent pixels
           aren't reported to the sink at all. Runs already handed over stay delivered when a later
           segment turns out to be faulty. */
        covered += transparentBytes;
        if (opaqueBytes > 0 && sink != NULL) {
            sink->take(sink->context, covered / bytesPerPixel, row + position, opaqueBytes / bytesPerPixel);
        }
        covered += opaqueBytes;
        /* Stored runs are padded to 4 bytes, and the padding isn't part of the descriptor's count:
           6 stored bytes move position on by 8. */
        position += roundUpToRow(opaqueBytes);
        if (segments == 0 && (transparentBytes != 0 || opaqueBytes != rowBytes)) {
            plain = 0;
        }
        ++segments;
    }
    if (segments > 1) {
        plain = 0;
    }
    if (plainRow != NULL) {
        *plainRow = plain;
    }
    return fault;
}

/* ---- record heads ---------------------------------------------------------------- */

/* The name block of a long head, and the depth byte of a deep one. The byte after
 * divHeight is the name block length N: an 8-bit record has headerSize 14 + N, a deep
 * one 18 + N followed by its depth byte. */
static ZemError readNameBlockAndDepth(const uint8_t* record, uint32_t headerSize, uint64_t offset, int32_t number,
                                      RecordEntry* entry, ZemDiagnostic* diagnostic) {
    /* Readable because the caller comes here just for headerSize above 14, with the whole head
       already known to be inside the data. */
    const uint32_t blockLength = record[kNameBlockOffset];
    /* N decides between the two forms: headerSize 22 is a long record when N is 8 and a deep one
       when N is 4. No single N can fit both. */
    const int deep = headerSize == kDeepHeaderBase + blockLength;
    if (!deep && headerSize != kLongHeaderBase + blockLength) {
        return fail(diagnostic, ZEM_E_HEADER_SIZE, number, offset,
                    "headerSize %lu matches neither 14 + N nor 18 + N for name block length N = %lu",
                    (unsigned long)headerSize, (unsigned long)blockLength);
    }
    if (!isSoundNameBlock(record + kNameBlockOffset, blockLength)) {
        return fail(diagnostic, ZEM_E_NAME_BLOCK, number, offset + kNameBlockOffset,
                    "name block of %lu bytes: needs a multiple of 4, at least 4, ending in a zero byte",
                    (unsigned long)blockLength);
    }
    entry->nameBlockLength = (uint8_t)blockLength;
    if (deep) {
        /* The depth byte follows the block directly. With N = 4 it is record byte 20, the key
           color takes bytes 21 to 23, and the head ends at 24 = 2 + 18 + 4. */
        const uint8_t depth = record[kNameBlockOffset + blockLength];
        if (!isDeepDepth(depth)) {
            return fail(diagnostic, ZEM_E_DEPTH, number, offset + kNameBlockOffset + blockLength,
                        "depth byte %u is not 16, 24 or 32", (unsigned)depth);
        }
        /* Replaces the long form and 8 bits that readRecordHead has already set; a long record
           keeps them. */
        entry->form = ZEM_FORM_DEEP;
        entry->bitsPerPixel = depth;
    }
    return ZEM_OK;
}

/* Reads and checks the head of record `number` at `offset` (number -1: a probe beyond
 * patternCount, which gives no text); whether its rows fit is checkRowsFit's part. */
static ZemError readRecordHead(const uint8_t* data, size_t size, uint64_t offset, int32_t number, RecordEntry* entry,
                               ZemDiagnostic* diagnostic) {
    /* The caller must pass an offset no greater than size, or this subtraction wraps and the
       checks below pass wrongly. The callers step from one fitted record to the next, which keeps
       to that. */
    const uint64_t remaining = size - offset;
    const uint8_t* record = data + offset;
    uint32_t headerSize;

    /* Fields the form doesn't have, such as nameBlockLength in a short record, stay 0. */
    memset(entry, 0, sizeof *entry);
    entry->offset = offset;
    /* Twelve bytes are the smallest head, enough for the fields that all three forms share, up to
       offsetX. */
    if (remaining < kHeadSizeField + kShortHeaderSize) {
        return fail(diagnostic, ZEM_E_RECORD_TRUNCATED, number, offset,
                    "record head needs at least 12 bytes, the data ends after %llu", (unsigned long long)remaining);
    }
    headerSize = readWord(record);
    /* Rejects 0 to 9 and 11 to 13. Exactly 14 is allowed and means a long record without a name
       block. */
    if (headerSize != kShortHeaderSize && headerSize < kLongHeaderBase) {
        return fail(diagnostic, ZEM_E_HEADER_SIZE, number, offset,
                    "headerSize %lu is neither 10 (short form) nor 14 or more (long form)", (unsigned long)headerSize);
    }
    /* Must come before anything past byte 12 is read, since the longer forms reach as far as
       headerSize says. */
    if (kHeadSizeField + (uint64_t)headerSize > remaining) {
        return fail(diagnostic, ZEM_E_RECORD_TRUNCATED, number, offset,
                    "record head of %lu bytes runs past the end of the data (%llu bytes left)",
                    (unsigned long)(kHeadSizeField + headerSize), (unsigned long long)remaining);
    }
    entry->headerSize = (uint16_t)headerSize;
    entry->width = readWord(record + 2);
    entry->height = readWord(record + 4);
    entry->linebytes = readWord(record + 6);
    entry->tcolor = readWord(record + 8);
    entry->offsetX = readSignedWord(record + 10);
    if (headerSize == kShortHeaderSize) {
        entry->form = ZEM_FORM_SHORT;
        entry->bitsPerPixel = 8;
        entry->offsetY = 0;
        entry->divHeight = entry->height;
    } else {
        entry->offsetY = readSignedWord(record + 12);
        entry->divHeight = readWord(record + 14);
        entry->form = ZEM_FORM_LONG;
        entry->bitsPerPixel = 8;
        /* Byte 16 belongs to this head only when headerSize is above 14; at exactly 14 it is
           already the first row byte, or the next record. */
        if (headerSize > kLongHeaderBase) {
            const ZemError fault = readNameBlockAndDepth(record, headerSize, offset, number, entry, diagnostic);
            if (fault != ZEM_OK) {
                return fault;
            }
        }
    }
    /* The reported offset points at the linebytes field itself, six bytes into the record. */
    if (!isSoundLinebytes(entry->linebytes)) {
        return fail(diagnostic, ZEM_E_LINEBYTES, number, offset + 6, "linebytes %u is not a multiple of 4",
                    (unsigned)entry->linebytes);
    }
    entry->rowsOffset = offset + kHeadSizeField + headerSize;
    /* The cast makes the product 64-bit. Two uint16_t values would otherwise multiply as int, and
       65535 x 65532 = 4294639620 doesn't fit a 32-bit int. A short record of 3 rows of 16 bytes
       gives 2 + 10 + 48 = 60. */
    entry->size = kHeadSizeField + (uint64_t)headerSize + (uint64_t)entry->height * entry->linebytes;
    return ZEM_OK;
}

/* Checks that the stored rows of a record whose head has been read lie within the data. */
static ZemError checkRowsFit(size_t size, const RecordEntry* entry, int32_t number, ZemDiagnostic* diagnostic) {
    /* Compared as a subtraction, which can't wrap because the head was found to lie within the
       data. The later row reads depend on this check having passed. */
    if (entry->size > size - entry->offset) {
        return fail(diagnostic, ZEM_E_RECORD_TRUNCATED, number, entry->rowsOffset,
                    "%u stored rows of %u bytes run past the end of the data (%llu bytes left)",
                    (unsigned)entry->height, (unsigned)entry->linebytes,
                    (unsigned long long)(size - entry->rowsOffset));
    }
    return ZEM_OK;
}

/* Walks every stored row of a record whose head has been checked. */
static ZemError checkRows(const uint8_t* data, RecordEntry* entry, int32_t number, ZemDiagnostic* diagnostic) {
    const uint32_t bytesPerPixel = zemBytesPerPixel(entry->bitsPerPixel);
    /* At most 65535 x 4 = 262140, so 32 bits are enough. */
    const uint32_t rowBytes = (uint32_t)entry->width * bytesPerPixel;
    uint32_t row;
    /* Starts as not run-coded, which also is the result for a pattern without rows. */
    entry->runCoded = 0;
    for (row = 0; row < entry->height; ++row) {
        const uint64_t rowOffset = entry->rowsOffset + (uint64_t)row * entry->linebytes;
        int plain = 1;
        /* No sink: this pass just checks, with the same walk that the decoders use later, so what
           passes here decodes the same way. */
        const RowFault fault = walkRow(data + rowOffset, entry->linebytes, rowBytes, bytesPerPixel, NULL, &plain);
        const uint64_t at = rowOffset + fault.position;
        switch (fault.code) {
            case ZEM_OK:
                break;
            case ZEM_E_ROW_INCOMPLETE:
                return fail(diagnostic, fault.code, number, at,
                            "stored row %lu (0 = bottom): segments cover %lu of %lu bytes when linebytes %u ends",
                            (unsigned long)row, (unsigned long)fault.first, (unsigned long)fault.second,
                            (unsigned)entry->linebytes);
            case ZEM_E_SEGMENT_MISALIGNED:
                return fail(diagnostic, fault.code, number, at,
                            "stored row %lu: run descriptor (%lu, %lu) is not whole %lu-byte pixels",
                            (unsigned long)row, (unsigned long)fault.first, (unsigned long)fault.second,
                            (unsigned long)bytesPerPixel);
            case ZEM_E_SEGMENT_OVERRUN:
                return fail(diagnostic, fault.code, number, at,
                            "stored row %lu: run descriptors reach %lu bytes, more than the row width of %lu",
                            (unsigned long)row, (unsigned long)fault.first, (unsigned long)fault.second);
            case ZEM_E_ROW_OVERRUN:
                return fail(diagnostic, fault.code, number, at,
                            "stored row %lu: %lu stored bytes, only %lu left before linebytes %u ends",
                            (unsigned long)row, (unsigned long)fault.first, (unsigned long)fault.second,
                            (unsigned)entry->linebytes);
            /* walkRow returns no codes beyond those listed above; this case catches one added
               there without a message here. */
            default:
                return fail(diagnostic, fault.code, number, at, "stored row %lu is unsound", (unsigned long)row);
        }
        /* A single row with a transparent part or a second segment marks the whole pattern as
           run-coded. */
        if (!plain) {
            entry->runCoded = 1;
        }
    }
    return ZEM_OK;
}

/* ---- the bytes being checked ----------------------------------------------------- */

enum { kFirstBlockBytes = 1 << 16 };

/*
 * The archive's bytes as the checks reach them: a whole block in memory, or a file read
 * only as far as the checks need, into one block that grows to at most `maxBytes`. So a
 * file that is no archive fails after its header, a bad record after its own bytes, and
 * a file, pipe or device that goes on and on after `maxBytes`.
 */
typedef struct Source {
    /* For a file it equals `block` and changes when the block grows, so pointers derived from it
       are stale after any call that may read more bytes. */
    const uint8_t* data;
    size_t size; /* bytes at `data`: all of them once `ended` */
    /* Set from the start for memory, which keeps needBytes from touching the NULL file. For a file
       it is set when a read finds the end. */
    int ended;   /* nothing more will come */
    FILE* file;  /* NULL for a block in memory */
    const char* path;
    /* Stays NULL for memory. After the checks, openChecked hands it to the archive, on failure
       too. */
    uint8_t* block; /* the file's bytes so far, owned */
    size_t capacity;
    size_t maxBytes;
    /* First the allocator given to the open call, then the archive's own copy of it, once
       openChecked has made one. */
    const ZemAllocator* allocator; /* of the block */
} Source;

/* Doubles the file's block (the first one kFirstBlockBytes), up to maxBytes. */
static int growBlock(Source* source) {
    size_t capacity = source->capacity == 0 ? kFirstBlockBytes : source->capacity;
    uint8_t* larger;
    if (source->capacity > 0) {
        /* Comparing with half of maxBytes avoids an overflow in the doubling. With maxBytes 100000
           the block goes from 65536 straight to 100000, because 65536 is more than 50000. */
        capacity = source->capacity > source->maxBytes / 2 ? source->maxBytes : source->capacity * 2;
    }
    /* Matters for the first block, when maxBytes is below 65536: a limit of 2000 gives a block of
       2000 bytes. */
    if (capacity > source->maxBytes) {
        capacity = source->maxBytes;
    }
    larger = (uint8_t*)reallocateBlock(source->allocator, source->block, source->capacity, capacity);
    /* The old block is untouched and still belongs to the source, so it is released later with the
       archive. */
    if (larger == NULL) {
        return 0;
    }
    source->block = larger;
    source->data = larger;
    source->capacity = capacity;
    return 1;
}

/* One read toward byte `end` (at most maxBytes), into the block's free room. */
static ZemError readMore(Source* source, uint64_t end, int32_t number, ZemDiagnostic* diagnostic) {
    size_t wanted;
    size_t got;
    /* Requires room below maxBytes and a target beyond what is there, so each call asks for at
       least one byte. needBytes sees to both. */
    assert(source->size < source->maxBytes && end > source->size && end <= source->maxBytes);
    if (source->size == source->capacity && !growBlock(source)) {
        return fail(diagnostic, ZEM_E_NO_MEMORY, number, (uint64_t)source->size,
                    "no memory to hold more than %llu bytes of '%s'", (unsigned long long)source->size, source->path);
    }
    /* One call fills at most the free room, even if `end` lies further on. With 65000 bytes held,
       a capacity of 65536 and end 70000, it reads 536 bytes, and the next call grows the block and
       reads the rest. */
    wanted = source->capacity - source->size;
    if (end - source->size < wanted) {
        wanted = (size_t)(end - source->size);
    }
    got = fread(source->block + source->size, 1, wanted, source->file);
    /* Counted before the error test, so a diagnostic gives the offset where reading really
       stopped. */
    source->size += got;
    /* fread returns less than asked at the end of the file as well as on an error; ferror tells
       the two apart. */
    if (got < wanted) {
        if (ferror(source->file)) {
            return fail(diagnostic, ZEM_E_IO, number, (uint64_t)source->size, "cannot read '%s'", source->path);
        }
        source->ended = 1;
    }
    return ZEM_OK;
}

/* At maxBytes: the data must end there, or the archive is more than the reader may hold. */
static ZemError expectEndAtBudget(Source* source, int32_t number, ZemDiagnostic* diagnostic) {
    /* The probe byte goes into a local variable because the block may not grow any more. A file of
       exactly maxBytes gives no byte here and is accepted. */
    uint8_t beyond;
    if (fread(&beyond, 1, 1, source->file) == 1) {
        return fail(diagnostic, ZEM_E_TOO_LARGE, number, (uint64_t)source->size,
                    "the data goes on past the memory budget of %llu bytes", (unsigned long long)source->maxBytes);
    }
    if (ferror(source->file)) {
        return fail(diagnostic, ZEM_E_IO, number, (uint64_t)source->size, "cannot read '%s'", source->path);
    }
    source->ended = 1;
    return ZEM_OK;
}

/* Makes the first `end` bytes available, or all there are when the data ends before. */
static ZemError needBytes(Source* source, uint64_t end, int32_t number, ZemDiagnostic* diagnostic) {
    /* ZEM_OK doesn't mean that `end` bytes are there: data that ends early also returns it, so
       callers must compare source->size themselves. Each pass adds bytes, marks the end or fails,
       so the loop finishes. */
    while (!source->ended && source->size < end) {
        const ZemError code =
            source->size >= source->maxBytes
                ? expectEndAtBudget(source, number, diagnostic)
                : readMore(source, end < source->maxBytes ? end : source->maxBytes, number, diagnostic);
        if (code != ZEM_OK) {
            return code;
        }
    }
    return ZEM_OK;
}

/* Everything up to the end of the data. */
static ZemError needAllBytes(Source* source, ZemDiagnostic* diagnostic) {
    /* No data reaches this target, so the loop stops just at the end of the data or on a failure. */
    return needBytes(source, UINT64_MAX, -1, diagnostic);
}

/* ---- records --------------------------------------------------------------------- */

/* Reads and checks record `number` at `offset`: its head, then its stored rows, each once
 * its bytes are there. */
static ZemError readRecord(Source* source, uint64_t offset, int32_t number, RecordEntry* entry,
                           ZemDiagnostic* diagnostic) {
    /* The steps build on each other: 12 bytes for the smallest head, then the full head, then the
       rows whose size the head gives. A failure at any step skips all later ones. */
    ZemError code = needBytes(source, offset + kHeadSizeField + kShortHeaderSize, number, diagnostic);
    /* The data may have ended early, so the headerSize word is read only if both its bytes
       arrived. If they didn't, readRecordHead reports the truncated head. */
    if (code == ZEM_OK && source->size - offset >= kHeadSizeField) {
        /* Takes source->data afresh, since the call before may have moved the block. */
        code = needBytes(source, offset + kHeadSizeField + readWord(source->data + offset), number, diagnostic);
    }
    if (code == ZEM_OK) {
        code = readRecordHead(source->data, source->size, offset, number, entry, diagnostic);
    }
    if (code == ZEM_OK) {
        code = needBytes(source, offset + entry->size, number, diagnostic);
    }
    if (code == ZEM_OK) {
        /* Has to precede checkRows, which reads the rows without comparing them with the data
           size. */
        code = checkRowsFit(source->size, entry, number, diagnostic);
    }
    if (code == ZEM_OK) {
        code = checkRows(source->data, entry, number, diagnostic);
    }
    return code;
}

/* Counts how many whole, sound records follow `offset` up to the exact end of the data
 * (all of which is there); -1 when the bytes there are no such sequence. */
static long countRecordsToEnd(Source* source, uint64_t offset) {
    long found = 0;
    RecordEntry probe;
    /* With everything read, readRecord causes no further reads here, and the block stays where it
       is. */
    assert(source->ended);
    while (offset < source->size) {
        /* Uses number -1 and no diagnostic, so a failed probe leaves no trace and the caller
           chooses the message. */
        if (readRecord(source, offset, -1, &probe, NULL) != ZEM_OK) {
            return -1;
        }
        /* A sound record has at least 12 bytes and lies inside the data, so the offset moves
           forward on each pass and can't go beyond source->size. */
        offset += probe.size;
        ++found;
    }
    return found;
}

/* ---- opening --------------------------------------------------------------------- */

/* The header and palette: the magic as soon as the header is there, then the room for
 * the palette. */
static ZemError checkHeader(Source* source, ZemDiagnostic* diagnostic) {
    ZemError code = needBytes(source, ZEM_HEADER_BYTES, -1, diagnostic);
    if (code != ZEM_OK) {
        return code;
    }
    /* A file of 8 bytes with another start fails as ZEM_E_MAGIC. One of 3 bytes can't be compared,
       so it goes on and fails below as ZEM_E_TOO_SHORT. */
    if (source->size >= kMagicLength && !hasMagic(source->data)) {
        return fail(diagnostic, ZEM_E_MAGIC, -1, 0, "not a pattern archive: the first bytes are not \"ZEM:8\"");
    }
    code = needBytes(source, ZEM_FIRST_RECORD_OFFSET, -1, diagnostic);
    if (code != ZEM_OK) {
        return code;
    }
    if (source->size < ZEM_FIRST_RECORD_OFFSET) {
        return fail(diagnostic, ZEM_E_TOO_SHORT, -1, (uint64_t)source->size,
                    "%llu bytes are too few for the header and palette (1036 bytes)", (unsigned long long)source->size);
    }
    return ZEM_OK;
}

/* After the last of patternCount records: the data must end there. */
static ZemError checkEnd(const ZemArchive* archive, Source* source, uint64_t offset, ZemDiagnostic* diagnostic) {
    const ZemError code = needAllBytes(source, diagnostic);
    long more;
    /* Covers two outcomes: a read failure, and the good case where the last record ends exactly at
       the end of the data and `code` is ZEM_OK. */
    if (code != ZEM_OK || offset == source->size) {
        return code;
    }
    more = countRecordsToEnd(source, offset);
    /* Tells a wrong count from stray bytes. If patternCount is 3 and two more sound records fill
       the rest exactly, the message says that the file holds 5. If the rest doesn't divide into
       whole records, countRecordsToEnd gives -1 and the bytes are reported as trailing data. */
    if (more > 0) {
        return fail(diagnostic, ZEM_E_COUNT_MISMATCH, -1, offset,
                    "patternCount is %lu, but the file holds %lu records (an unfinished archive?)",
                    (unsigned long)archive->patternCount, (unsigned long)archive->patternCount + (unsigned long)more);
    }
    return fail(diagnostic, ZEM_E_TRAILING_DATA, -1, offset,
                "%llu bytes follow the last of %lu records and form no record",
                (unsigned long long)(source->size - offset), (unsigned long)archive->patternCount);
}

static ZemError indexArchive(ZemArchive* archive, Source* source, ZemDiagnostic* diagnostic) {
    /* 12 header bytes plus 1024 palette bytes. */
    uint64_t offset = ZEM_FIRST_RECORD_OFFSET;
    uint32_t number;
    ZemError code = checkHeader(source, diagnostic);
    if (code != ZEM_OK) {
        return code;
    }
    /* checkHeader has made sure of 1036 bytes, so the count can be read directly. It is a 16-bit
       word, so the index has at most 65535 entries. */
    archive->patternCount = readWord(source->data + kCountOffset);
    if (archive->patternCount > 0) {
        const size_t indexBytes = (size_t)archive->patternCount * sizeof(RecordEntry);
        archive->records = (RecordEntry*)allocateBlock(&archive->allocator, indexBytes);
        /* patternCount is already set while records is NULL; zemClose copes with this because
           releaseBlock ignores NULL. */
        if (archive->records == NULL) {
            return fail(diagnostic, ZEM_E_NO_MEMORY, -1, kCountOffset, "no memory for an index of %lu records",
                        (unsigned long)archive->patternCount);
        }
        memset(archive->records, 0, indexBytes);
    }
    for (number = 0; number < archive->patternCount; ++number) {
        /* Bytes must be requested before the end test below: until then, offset == source->size
           could simply mean that the file hasn't been read any further. */
        code = needBytes(source, offset + kHeadSizeField + kShortHeaderSize, (int32_t)number, diagnostic);
        if (code != ZEM_OK) {
            return code;
        }
        /* An end exactly between two records is a wrong count. An end inside a record goes on to
           readRecord, which reports it as truncated. */
        if (offset == source->size) {
            return fail(diagnostic, ZEM_E_COUNT_MISMATCH, -1, offset,
                        "patternCount is %lu, but the records end after %lu", (unsigned long)archive->patternCount,
                        (unsigned long)number);
        }
        code = readRecord(source, offset, (int32_t)number, &archive->records[number], diagnostic);
        if (code != ZEM_OK) {
            return code;
        }
        offset += archive->records[number].size;
    }
    return checkEnd(archive, source, offset, diagnostic);
}

/* Checks the source into a new archive, which takes over the source's block. */
static ZemError openChecked(Source* source, ZemArchive** result, ZemDiagnostic* diagnostic) {
    ZemArchive* archive = (ZemArchive*)allocateBlock(source->allocator, sizeof *archive);
    ZemError code;
    /* Nothing may have been read yet, so that every allocation of the block goes through the
       archive's own allocator copy. */
    assert(source->block == NULL);
    if (archive == NULL) {
        return fail(diagnostic, ZEM_E_NO_MEMORY, -1, 0, "no memory for the archive");
    }
    /* Zeroed first, so zemClose can release the archive from whatever point indexArchive stops at. */
    memset(archive, 0, sizeof *archive);
    archive->allocator = *source->allocator;
    /* From here on the block is allocated through the copy in the archive, the same one that
       zemClose releases it with. */
    source->allocator = &archive->allocator;
    code = indexArchive(archive, source, diagnostic);
    /* Done before the result is looked at: on failure, zemClose then releases the block too. */
    archive->owned = source->block; /* the block may have moved while it grew */
    archive->ownedSize = source->capacity;
    if (code != ZEM_OK) {
        zemClose(archive);
        return code;
    }
    /* Skipped for memory, where there is no block. For a file, size is at least 1036 here, so the
       new size is above 0. */
    if (source->block != NULL && source->size < source->capacity) {
        /* Give back the room the last doubling left. */
        uint8_t* fitted = (uint8_t*)reallocateBlock(source->allocator, source->block, source->capacity, source->size);
        /* Failing to shrink is no error: the archive just keeps the larger block along with its
           full capacity as ownedSize. */
        if (fitted != NULL) {
            archive->owned = fitted;
            archive->ownedSize = source->size;
            /* The shrunk block may lie at another address, so data has to follow it before it is
               copied into the archive. */
            source->data = fitted;
        }
    }
    archive->data = source->data;
    archive->size = source->size;
    *result = archive;
    succeed(diagnostic);
    return ZEM_OK;
}

static ZemError openMemory(const void* data, size_t size, const ZemAllocator* allocator, ZemArchive** archive,
                           ZemDiagnostic* diagnostic) {
    Source source;
    if (archive == NULL) {
        return fail(diagnostic, ZEM_E_ARGUMENT, -1, 0, "no place for the archive handle");
    }
    *archive = NULL;
    /* NULL with size 0 gets through and then fails as too short, like any other empty archive. */
    if (data == NULL && size > 0) {
        return fail(diagnostic, ZEM_E_ARGUMENT, -1, 0, "no data");
    }
    memset(&source, 0, sizeof source);
    source.data = (const uint8_t*)data;
    source.size = size;
    /* All the bytes are there, so needBytes returns at once and none of the file functions run. */
    source.ended = 1;
    source.maxBytes = size;
    source.allocator = allocator;
    return openChecked(&source, archive, diagnostic);
}

ZemError zemOpenMemory(const void* data, size_t size, ZemArchive** archive, ZemDiagnostic* diagnostic) {
    return openMemory(data, size, &kStandardAllocator, archive, diagnostic);
}

/* Runs the full opening, index included, so it can also fail with ZEM_E_NO_MEMORY. After a
   failure, archive is NULL and zemClose does nothing. */
ZemError zemCheckMemory(const void* data, size_t size, ZemDiagnostic* diagnostic) {
    ZemArchive* archive = NULL;
    const ZemError code = zemOpenMemory(data, size, &archive, diagnostic);
    zemClose(archive);
    return code;
}

static ZemError openFile(const char* path, uint64_t maxBytes, const ZemAllocator* allocator, ZemArchive** archive,
                         ZemDiagnostic* diagnostic) {
    Source source;
    ZemError code;
    if (archive == NULL || path == NULL) {
        return fail(diagnostic, ZEM_E_ARGUMENT, -1, 0, "no path or no place for the archive handle");
    }
    *archive = NULL;
    memset(&source, 0, sizeof source);
    /* Binary mode, because text mode would alter bytes on platforms that translate line ends. */
    source.file = fopen(path, "rb");
    if (source.file == NULL) {
        return fail(diagnostic, ZEM_E_IO, -1, 0, "cannot open '%s'", path);
    }
    /* Unbuffered: each read takes exactly the bytes the checks ask for. */
    setvbuf(source.file, NULL, _IONBF, 0);
    source.path = path;
    /* Where size_t is narrower than 64 bits, a larger limit is cut to what one block can hold. */
    source.maxBytes = maxBytes > (uint64_t)SIZE_MAX ? SIZE_MAX : (size_t)maxBytes;
    source.allocator = allocator;
    code = openChecked(&source, archive, diagnostic);
    /* Closed on success and on failure alike; an opened archive holds all its bytes in memory and
       needs the file no more. */
    fclose(source.file);
    return code;
}

/* A maxBytes of 0 is a real limit here and not "no limit", as it is in ZemOpenOptions, where
   readOptions translates it. */
ZemError zemOpenFileWithin(const char* path, uint64_t maxBytes, ZemArchive** archive, ZemDiagnostic* diagnostic) {
    return openFile(path, maxBytes, &kStandardAllocator, archive, diagnostic);
}

/* What the options of an Ex call ask for, read as far as this version knows them. */
typedef struct OpenSettings {
    const ZemAllocator* allocator;
    /* UINT64_MAX stands for no limit; the 0 of the options is already replaced. */
    uint64_t maxBytes;
} OpenSettings;

static ZemError readOptions(const ZemOpenOptions* options, OpenSettings* settings, ZemDiagnostic* diagnostic) {
    /* The defaults are set first, so both members are valid for NULL options and for members left
       at zero. */
    settings->allocator = &kStandardAllocator;
    settings->maxBytes = UINT64_MAX;
    if (options == NULL) {
        return ZEM_OK;
    }
    /* The size has to be checked before any other member is read, since a smaller struct may not
       contain them. */
    if (options->size < ZEM_OPEN_OPTIONS_MIN_SIZE) {
        return fail(diagnostic, ZEM_E_ARGUMENT, -1, 0, "options of %lu bytes, fewer than the %lu of the first version",
                    (unsigned long)options->size, (unsigned long)ZEM_OPEN_OPTIONS_MIN_SIZE);
    }
    if (options->allocator != NULL) {
        /* reallocate may be missing, because reallocateBlock can do without it; the other two
           can't be replaced. */
        if (options->allocator->allocate == NULL || options->allocator->release == NULL) {
            return fail(diagnostic, ZEM_E_ARGUMENT, -1, 0, "an allocator without allocate or release");
        }
        settings->allocator = options->allocator;
    }
    if (options->maxBytes > 0) {
        settings->maxBytes = options->maxBytes;
    }
    return ZEM_OK;
}

ZemError zemOpenFileEx(const char* path, const ZemOpenOptions* options, ZemArchive** archive,
                       ZemDiagnostic* diagnostic) {
    OpenSettings settings;
    ZemError code;
    /* Cleared here as well, because readOptions can fail before openFile gets to do it. */
    if (archive != NULL) {
        *archive = NULL;
    }
    code = readOptions(options, &settings, diagnostic);
    if (code != ZEM_OK) {
        return code;
    }
    return openFile(path, settings.maxBytes, settings.allocator, archive, diagnostic);
}

/* The maxBytes option has no effect here: the block is already in memory and isn't copied. The
   allocator serves the archive struct and its index. */
ZemError zemOpenMemoryEx(const void* data, size_t size, const ZemOpenOptions* options, ZemArchive** archive,
                         ZemDiagnostic* diagnostic) {
    OpenSettings settings;
    ZemError code;
    if (archive != NULL) {
        *archive = NULL;
    }
    code = readOptions(options, &settings, diagnostic);
    if (code != ZEM_OK) {
        return code;
    }
    return openMemory(data, size, settings.allocator, archive, diagnostic);
}

ZemError zemOpenFile(const char* path, ZemArchive** archive, ZemDiagnostic* diagnostic) {
    return zemOpenFileWithin(path, UINT64_MAX, archive, diagnostic);
}

void zemClose(ZemArchive* archive) {
    ZemAllocator allocator;
    if (archive == NULL) {
        return;
    }
    /* Copied out because the struct that holds it is released last, while its release function is
       still being called. */
    allocator = archive->allocator;
    /* Each size repeats what was asked for on allocation, as an allocator that tracks sizes needs.
       A borrowed block isn't touched, since `owned` is NULL for it. */
    releaseBlock(&allocator, archive->records, (size_t)archive->patternCount * sizeof(RecordEntry));
    releaseBlock(&allocator, archive->owned, archive->ownedSize);
    releaseBlock(&allocator, archive, sizeof *archive);
}

/* ---- queries --------------------------------------------------------------------- */

const uint8_t* zemArchiveData(const ZemArchive* archive) {
    /* The pointer is valid until zemClose and, for an archive opened from memory, is the caller's
       own block. */
    return archive != NULL ? archive->data : NULL;
}

size_t zemArchiveSize(const ZemArchive* archive) {
    return archive != NULL ? archive->size : 0;
}

uint32_t zemPatternCount(const ZemArchive* archive) {
    return archive != NULL ? archive->patternCount : 0;
}

ZemError zemPaletteEntry(const ZemArchive* archive, uint32_t index, ZemPaletteEntry* entry) {
    const uint8_t* bytes;
    if (archive == NULL || entry == NULL || index >= ZEM_PALETTE_ENTRIES) {
        return ZEM_E_ARGUMENT;
    }
    /* Needs no check against the data size, because opening required the whole palette. Entry 2
       starts at byte 12 + 2 x 4 = 20. */
    bytes = archive->data + ZEM_HEADER_BYTES + (size_t)index * 4;
    entry->blue = bytes[0];
    entry->green = bytes[1];
    entry->red = bytes[2];
    entry->fillFlag = bytes[3];
    return ZEM_OK;
}

/* The shared guard of the per-pattern calls: NULL covers both a missing archive and a number out
   of range. The entry belongs to the archive. */
static const RecordEntry* findRecord(const ZemArchive* archive, uint32_t pattern) {
    if (archive == NULL || pattern >= archive->patternCount) {
        return NULL;
    }
    return &archive->records[pattern];
}

ZemError zemPatternInfo(const ZemArchive* archive, uint32_t pattern, ZemPatternInfo* info) {
    const RecordEntry* entry = findRecord(archive, pattern);
    if (entry == NULL || info == NULL) {
        return ZEM_E_ARGUMENT;
    }
    /* Clearing everything makes the name an empty string and the flags 0 for records without a
       name block or key color. */
    memset(info, 0, sizeof *info);
    info->number = pattern;
    info->recordOffset = entry->offset;
    info->recordSize = entry->size;
    info->headerSize = entry->headerSize;
    info->width = entry->width;
    info->height = entry->height;
    info->linebytes = entry->linebytes;
    info->tcolor = entry->tcolor;
    info->offsetX = entry->offsetX;
    info->offsetY = entry->offsetY;
    info->divHeight = entry->divHeight;
    info->form = entry->form;
    info->bitsPerPixel = entry->bitsPerPixel;
    info->runCoded = entry->runCoded;
    if (entry->nameBlockLength > 0) {
        const uint8_t* block = archive->data + entry->offset + kNameBlockOffset;
        size_t length = 0;
        /* The name runs from after the length byte up to its first zero, which the block's
         * last byte guarantees. */
        while (length + 1 < entry->nameBlockLength && block[1 + length] != 0 && length < ZEM_MAX_NAME_LENGTH) {
            ++length;
        }
        /* In a block of 8 bytes holding 8, 'A', 'B' and zeros, the loop stops at length 2. The
           longest block of 252 bytes gives at most 250, which leaves room for the terminating zero
           in info->name. */
        memcpy(info->name, block + 1, length);
        info->name[length] = '\0';
        info->nameLength = (uint8_t)length;
        /* Says that the block exists, not that the name has characters: a block whose first name
           byte is zero gives hasName 1 and nameLength 0. */
        info->hasName = 1;
    }
    if (entry->form == ZEM_FORM_DEEP) {
        /* The last + 1 steps over the depth byte. With a 4-byte name block the key color starts at
           record byte 16 + 4 + 1 = 21. */
        const uint8_t* key = archive->data + entry->offset + kNameBlockOffset + entry->nameBlockLength + 1;
        info->hasKeyColor = 1;
        info->keyBlue = key[0];
        info->keyGreen = key[1];
        info->keyRed = key[2];
    }
    return ZEM_OK;
}

uint64_t zemPixelBufferSize(const ZemArchive* archive, uint32_t pattern) {
    const RecordEntry* entry = findRecord(archive, pattern);
    if (entry == NULL) {
        return 0;
    }
    /* Multiplied in 64 bits, because 65535 x 65535 x 4 is beyond 32 bits. A result of 0 can also
       mean a pattern without width or height, not just a bad number. */
    return (uint64_t)entry->width * entry->height * zemBytesPerPixel(entry->bitsPerPixel);
}

uint64_t zemMaskBufferSize(const ZemArchive* archive, uint32_t pattern) {
    const RecordEntry* entry = findRecord(archive, pattern);
    if (entry == NULL) {
        return 0;
    }
    return (uint64_t)entry->width * entry->height;
}

/* ---- decoding -------------------------------------------------------------------- */

/* Where the opaque runs of the current row go. */
typedef struct RowTarget {
    /* The three row pointers are set anew for each row by decodeRows; bytesPerPixel and palette
       stay the same for the whole pattern. */
    uint8_t* pixels; /* the row in the pixel buffer, or NULL */
    uint8_t* mask;   /* the row in the mask buffer, or NULL */
    uint8_t* rgba;   /* the row in the RGBA buffer, or NULL */
    uint32_t bytesPerPixel;
    const uint8_t* palette; /* 1024 bytes of blue, green, red, flag */
} RowTarget;

static uint8_t widenFiveBits(uint32_t value) {
    /* Repeats the top three bits at the bottom, so the full range is reached: 31 gives 248 | 7 =
       255, 16 gives 128 | 4 = 132, and 0 stays 0. */
    return (uint8_t)((value << 3) | (value >> 2));
}

static void putRgba(const RowTarget* target, uint8_t* out, const uint8_t* pixel) {
    switch (target->bytesPerPixel) {
        case 1: {
            /* Palette entries are stored blue first, hence the swapped indices below. Any byte
               value is a valid index, as the palette has 256 entries. */
            const uint8_t* entry = target->palette + (size_t)pixel[0] * 4;
            out[0] = entry[2];
            out[1] = entry[1];
            out[2] = entry[0];
            break;
        }
        case 2: {
            const uint32_t word = readWord(pixel);
            /* A word of 0x7C00 has red 31 and green and blue 0, and becomes 255, 0, 0. */
            out[0] = widenFiveBits((word >> 10) & 0x1Fu);
            out[1] = widenFiveBits((word >> 5) & 0x1Fu);
            out[2] = widenFiveBits(word & 0x1Fu);
            break;
        }
        /* Takes both 3 and 4 bytes per pixel; the fourth byte of a 32-bit pixel isn't used. */
        default:
            out[0] = pixel[2];
            out[1] = pixel[1];
            out[2] = pixel[0];
            break;
    }
    /* Applies to opaque pixels alone, because just those are passed here; transparent ones keep
       the zeros written before decoding. */
    out[3] = 0xFF;
}

/* Has no bounds test of its own: it relies on walkRow for runs that stay within the row, and on
   the decode calls for buffers that are large enough. */
static void takeOpaqueRun(void* context, uint32_t firstPixel, const uint8_t* bytes, uint32_t pixelCount) {
    const RowTarget* target = (const RowTarget*)context;
    const size_t runBytes = (size_t)pixelCount * target->bytesPerPixel;
    uint32_t i;
    if (target->pixels != NULL) {
        memcpy(target->pixels + (size_t)firstPixel * target->bytesPerPixel, bytes, runBytes);
    }
    if (target->mask != NULL) {
        memset(target->mask + firstPixel, 1, pixelCount);
    }
    if (target->rgba != NULL) {
        for (i = 0; i < pixelCount; ++i) {
            putRgba(target, target->rgba + (size_t)(firstPixel + i) * 4, bytes + (size_t)i * target->bytesPerPixel);
        }
    }
}

/* Decodes every row of a checked record into whichever of the three buffers are given. */
static ZemError decodeRows(const ZemArchive* archive, const RecordEntry* entry, uint8_t* pixels, uint8_t* mask,
                           uint8_t* rgba) {
    const uint32_t bytesPerPixel = zemBytesPerPixel(entry->bitsPerPixel);
    const uint32_t rowBytes = (uint32_t)entry->width * bytesPerPixel;
    RowTarget target;
    OpaqueSink sink;
    uint32_t stored;
    target.bytesPerPixel = bytesPerPixel;
    target.palette = archive->data + ZEM_HEADER_BYTES;
    sink.take = takeOpaqueRun;
    sink.context = &target;
    for (stored = 0; stored < entry->height; ++stored) {
        /* Stored row 0 is the bottom row, which is the last row of the decoded image. */
        const size_t outRow = (size_t)(entry->height - 1u - stored);
        const uint8_t* row = archive->data + entry->rowsOffset + (uint64_t)stored * entry->linebytes;
        RowFault fault;
        /* With height 3, stored row 0 goes to output row 2 and stored row 2 to output row 0. NULL
           is kept as NULL instead of having an offset added, since takeOpaqueRun tests for it. */
        target.pixels = pixels != NULL ? pixels + outRow * rowBytes : NULL;
        target.mask = mask != NULL ? mask + outRow * entry->width : NULL;
        target.rgba = rgba != NULL ? rgba + outRow * entry->width * 4u : NULL;
        /* The same checks as on opening run again, so even changed data can't lead the walk
           outside the row. */
        fault = walkRow(row, entry->linebytes, rowBytes, bytesPerPixel, &sink, NULL);
        if (fault.code != ZEM_OK) {
            return fault.code; /* only when the borrowed block changed after opening */
        }
    }
    return ZEM_OK;
}

ZemError zemDecodePattern(const ZemArchive* archive, uint32_t pattern, void* pixels, size_t pixelsSize, uint8_t* mask,
                          size_t maskSize) {
    const RecordEntry* entry = findRecord(archive, pattern);
    uint64_t pixelBytes;
    uint64_t maskBytes;
    if (entry == NULL) {
        return ZEM_E_ARGUMENT;
    }
    pixelBytes = zemPixelBufferSize(archive, pattern);
    maskBytes = zemMaskBufferSize(archive, pattern);
    /* Each size counts only for a buffer that is given. The test comes before the first write, so
       a refused call leaves both buffers unchanged. */
    if ((pixels != NULL && pixelsSize < pixelBytes) || (mask != NULL && maskSize < maskBytes)) {
        return ZEM_E_BUFFER_TOO_SMALL;
    }
    /* Clearing is what makes transparent pixels zero, as the walk writes opaque runs alone. The
       cast below loses nothing, because pixelsSize was found to be at least as large. */
    if (pixels != NULL && pixelBytes > 0) {
        memset(pixels, 0, (size_t)pixelBytes);
    }
    if (mask != NULL && maskBytes > 0) {
        memset(mask, 0, (size_t)maskBytes);
    }
    return decodeRows(archive, entry, (uint8_t*)pixels, mask, NULL);
}

ZemError zemDecodeRgba(const ZemArchive* archive, uint32_t pattern, uint8_t* rgba, size_t rgbaSize) {
    const RecordEntry* entry = findRecord(archive, pattern);
    uint64_t rgbaBytes;
    if (entry == NULL) {
        return ZEM_E_ARGUMENT;
    }
    /* One mask byte per pixel, so four times the mask size is the RGBA size. */
    rgbaBytes = zemMaskBufferSize(archive, pattern) * 4u;
    /* An empty pattern succeeds before the buffer is looked at, so NULL is accepted for it. */
    if (rgbaBytes == 0) {
        return ZEM_OK;
    }
    if (rgba == NULL) {
        return ZEM_E_ARGUMENT;
    }
    if (rgbaSize < rgbaBytes) {
        return ZEM_E_BUFFER_TOO_SMALL;
    }
    /* Gives transparent pixels their four zero bytes; decodeRows writes the opaque ones over them. */
    memset(rgba, 0, (size_t)rgbaBytes);
    return decodeRows(archive, entry, NULL, NULL, rgba);
}
