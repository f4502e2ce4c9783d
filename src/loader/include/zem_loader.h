/*
 * zem_loader: reads pattern archives (.ZEM files) made by zem.
 *
 * An archive is a 12-byte header ("ZEM:8", 0x01, the 16-bit pattern count, the 32-bit
 * number 4), a palette of 256 four-byte entries (blue, green, red, fill flag) and the
 * pattern records back to back. Opening an archive checks all of it: the magic, every
 * record head, every name block and every stored row, and that the file ends right after
 * the last record. Once an archive has opened, every pattern decodes without further failure.
 *
 * The library is plain C99 with no dependency beyond the C standard library, usable from
 * C and C++. It never reads outside the data it was given; every check failure comes
 * back as a ZemError code plus a ZemDiagnostic naming the pattern and the byte offset.
 *
 * Pixels are decoded top-down: row 0 of a decoded pattern is its top row (the archive
 * itself stores the bottom row first).
 *
 * Stability: every type and call of version 1.0 keeps its layout, signature and behaviour
 * for as long as the major version stays 1. What is added later comes as new calls; a
 * struct that may grow (ZemOpenOptions) starts with its own size, set by the caller.
 */
#ifndef ZEM_LOADER_H
#define ZEM_LOADER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this header. zemLoaderVersion() gives the library's, so a program can
 * compare the two at run time; ZEM_LOADER_VERSION also works in #if. */
#define ZEM_LOADER_VERSION_MAJOR 1
#define ZEM_LOADER_VERSION_MINOR 1
#define ZEM_LOADER_VERSION_PATCH 0
#define ZEM_LOADER_MAKE_VERSION(major, minor, patch) ((major)*10000L + (minor)*100L + (patch))
#define ZEM_LOADER_VERSION \
    ZEM_LOADER_MAKE_VERSION(ZEM_LOADER_VERSION_MAJOR, ZEM_LOADER_VERSION_MINOR, ZEM_LOADER_VERSION_PATCH)

/* Layout constants of the archive. */
#define ZEM_HEADER_BYTES 12u
#define ZEM_PALETTE_ENTRIES 256u
#define ZEM_PALETTE_BYTES 1024u
#define ZEM_FIRST_RECORD_OFFSET 1036u
#define ZEM_MAX_NAME_LENGTH 250u /* name block of at most 252 bytes: length byte, name, a zero */

/* Fill flag of a palette entry: 0xFF marks the colors that the end-of-run fill added. */
#define ZEM_FILL_FLAG_FILLED 0xFFu

/* Every outcome of the library. Each check failure has its own code. */
typedef enum ZemError {
    ZEM_OK = 0,
    ZEM_E_ARGUMENT,           /* a null pointer or a pattern number out of range */
    ZEM_E_BUFFER_TOO_SMALL,   /* the caller's pixel, mask or RGBA buffer is too small */
    ZEM_E_NO_MEMORY,          /* an allocation failed */
    ZEM_E_IO,                 /* the file could not be opened or read */
    ZEM_E_TOO_SHORT,          /* fewer than 1036 bytes: no room for header and palette */
    ZEM_E_MAGIC,              /* the first five bytes are not "ZEM:8" */
    ZEM_E_RECORD_TRUNCATED,   /* a record head or its rows run past the end of the data */
    ZEM_E_HEADER_SIZE,        /* headerSize fits none of the three record forms */
    ZEM_E_NAME_BLOCK,         /* name block length not a multiple of 4, below 4, or no terminator */
    ZEM_E_DEPTH,              /* a deep record's depth byte is not 16, 24 or 32 */
    ZEM_E_LINEBYTES,          /* linebytes is not a multiple of 4 */
    ZEM_E_SEGMENT_MISALIGNED, /* a run descriptor count is not a whole number of pixels */
    ZEM_E_SEGMENT_OVERRUN,    /* a row's run descriptors add up to more than the row width */
    ZEM_E_ROW_OVERRUN,        /* a segment's stored bytes run past the row's linebytes */
    ZEM_E_ROW_INCOMPLETE,     /* a row ends (at linebytes) before its segments cover its width */
    ZEM_E_COUNT_MISMATCH,     /* patternCount differs from the number of records in the file */
    ZEM_E_TRAILING_DATA,      /* bytes after the last record that form no whole record */
    ZEM_E_TOO_LARGE           /* the file goes on past the most zemOpenFileWithin may hold */
} ZemError;

/* Where and why a check failed. `pattern` is -1 when the failure belongs to no record. */
typedef struct ZemDiagnostic {
    ZemError code;
    int32_t pattern;
    uint64_t offset; /* byte offset in the archive */
    char text[240];  /* "pattern 3 at byte 1100: ..." or "at byte 0: ..." */
} ZemDiagnostic;

/* Record form, from headerSize. */
typedef enum ZemRecordForm {
    ZEM_FORM_SHORT = 0, /* headerSize 10: 8-bit, no name, no offsets, divHeight = height */
    ZEM_FORM_LONG = 1,  /* headerSize 14 + N: 8-bit with offsets, division height, name block */
    ZEM_FORM_DEEP = 2   /* headerSize 18 + N: 16-, 24- or 32-bit with name block and key color */
} ZemRecordForm;

typedef struct ZemPaletteEntry {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t fillFlag; /* 0x00, or 0xFF for a color the end-of-run fill added */
} ZemPaletteEntry;

/* Everything a record head says about one pattern. */
typedef struct ZemPatternInfo {
    uint32_t number;       /* pattern number, from 0 */
    uint64_t recordOffset; /* byte offset of the record (its headerSize field) */
    uint64_t recordSize;   /* 2 + headerSize + height x linebytes */
    uint16_t headerSize;
    uint16_t width;
    uint16_t height;
    uint16_t linebytes;
    uint16_t tcolor; /* palette index (8-bit) or low 16 bits of a pixel value; 0xFFFF: none */
    int16_t offsetX;
    int16_t offsetY;      /* 0 in the short form */
    uint16_t divHeight;   /* height in the short form */
    uint8_t form;         /* a ZemRecordForm */
    uint8_t bitsPerPixel; /* 8, 16, 24 or 32 */
    uint8_t hasName;      /* 1 when the record carries a name block */
    uint8_t runCoded;     /* 1 unless every row is one segment storing the whole row */
    uint8_t nameLength;
    char name[ZEM_MAX_NAME_LENGTH + 1]; /* the name's bytes as stored (Shift-JIS), zero-terminated */
    uint8_t hasKeyColor;                /* deep records only */
    uint8_t keyBlue;
    uint8_t keyGreen;
    uint8_t keyRed;
} ZemPatternInfo;

typedef struct ZemArchive ZemArchive;

/* Memory the caller provides, as malloc, realloc and free would. Every call receives
 * `user`. `allocate` gets a size above 0 and returns a block aligned for any object, or
 * NULL; `reallocate` (may be NULL: the library then allocates, copies and releases)
 * gets a block it handed out with its size, and returns the moved block or NULL, leaving
 * the old one as it was; `release` gets a block it handed out with its size. */
typedef struct ZemAllocator {
    void* (*allocate)(void* user, size_t size);
    void* (*reallocate)(void* user, void* block, size_t oldSize, size_t newSize);
    void (*release)(void* user, void* block, size_t size);
    void* user;
} ZemAllocator;

/*
 * How zemOpenFileEx and zemOpenMemoryEx open an archive. Set `size` to
 * sizeof(ZemOpenOptions) and every other member to zero for the defaults
 * (ZEM_OPEN_OPTIONS_INIT does both). Later versions add members at the end only, each
 * meaning "as before" when zero: the library reads the members it knows and ignores the
 * rest of a larger struct, and refuses a size below ZEM_OPEN_OPTIONS_MIN_SIZE.
 */
typedef struct ZemOpenOptions {
    size_t size;                   /* sizeof(ZemOpenOptions) as the caller was compiled */
    const ZemAllocator* allocator; /* NULL: malloc, realloc and free; copied on open */
    uint64_t maxBytes;             /* most bytes of a file held (0: no limit); files only */
} ZemOpenOptions;

/* The size of the first ZemOpenOptions (version 1.1), the least the library accepts. */
#define ZEM_OPEN_OPTIONS_MIN_SIZE (offsetof(ZemOpenOptions, maxBytes) + sizeof(uint64_t))
#define ZEM_OPEN_OPTIONS_INIT \
    { sizeof(ZemOpenOptions), NULL, 0 }

/* The library's version, ZEM_LOADER_VERSION as it was built. */
long zemLoaderVersion(void);

/* Reads and checks a whole archive file: the header as soon as its 12 bytes are read (a
 * file that is no archive is read no further), then each record as its bytes arrive, so
 * a pipe or a device is read as a stream. On failure *archive is NULL and, when
 * diagnostic is not NULL, it says why. zemOpenFile holds as much of the file as there is;
 * zemOpenFileWithin holds at most maxBytes, and a file that goes on past them fails with
 * ZEM_E_TOO_LARGE after maxBytes were read. */
ZemError zemOpenFile(const char* path, ZemArchive** archive, ZemDiagnostic* diagnostic);
ZemError zemOpenFileWithin(const char* path, uint64_t maxBytes, ZemArchive** archive, ZemDiagnostic* diagnostic);

/* Checks an archive held in memory. The block is borrowed, not copied: it must stay alive
 * and unchanged until zemClose. */
ZemError zemOpenMemory(const void* data, size_t size, ZemArchive** archive, ZemDiagnostic* diagnostic);

/* As zemOpenFileWithin and zemOpenMemory, with options (NULL: the defaults). Everything
 * the archive allocates, it allocates through options->allocator when there is one, and
 * releases through it on failure or in zemClose. */
ZemError zemOpenFileEx(const char* path, const ZemOpenOptions* options, ZemArchive** archive,
                       ZemDiagnostic* diagnostic);
ZemError zemOpenMemoryEx(const void* data, size_t size, const ZemOpenOptions* options, ZemArchive** archive,
                         ZemDiagnostic* diagnostic);

/* Checks an archive held in memory and forgets it: ZEM_OK when it is sound. */
ZemError zemCheckMemory(const void* data, size_t size, ZemDiagnostic* diagnostic);

void zemClose(ZemArchive* archive);

/* The whole archive as opened. */
const uint8_t* zemArchiveData(const ZemArchive* archive);
size_t zemArchiveSize(const ZemArchive* archive);

uint32_t zemPatternCount(const ZemArchive* archive);

/* Palette entry 0..255; an index beyond 255 gives ZEM_E_ARGUMENT. */
ZemError zemPaletteEntry(const ZemArchive* archive, uint32_t index, ZemPaletteEntry* entry);

ZemError zemPatternInfo(const ZemArchive* archive, uint32_t pattern, ZemPatternInfo* info);

/* Bytes per pixel of a depth: 1, 2, 3 or 4 (0 for any other depth). */
uint32_t zemBytesPerPixel(uint32_t bitsPerPixel);

/* Sizes of the buffers the decoders need; 0 for a pattern number out of range. */
uint64_t zemPixelBufferSize(const ZemArchive* archive, uint32_t pattern); /* width x height x bytes per pixel */
uint64_t zemMaskBufferSize(const ZemArchive* archive, uint32_t pattern);  /* width x height */

/* Decodes pattern `pattern` into the caller's buffers, top row first, rows packed without
 * padding. `pixels` receives the stored pixel bytes: at 8 bits a palette index, at 16 bits
 * a little-endian word (red bits 10-14, green 5-9, blue 0-4), at 24 bits blue, green, red,
 * at 32 bits blue, green, red, 0; transparent pixels are zero bytes. `mask` receives one
 * byte per pixel: 1 opaque, 0 transparent. Either buffer may be NULL when not wanted. */
ZemError zemDecodePattern(const ZemArchive* archive, uint32_t pattern, void* pixels, size_t pixelsSize, uint8_t* mask,
                          size_t maskSize);

/* Decodes pattern `pattern` to red, green, blue, alpha bytes, top row first: 8-bit pixels
 * through the archive palette, 16-bit channels widened as (v << 3) | (v >> 2), alpha 255
 * for opaque pixels; transparent pixels are four zero bytes. Needs width x height x 4 bytes. */
ZemError zemDecodeRgba(const ZemArchive* archive, uint32_t pattern, uint8_t* rgba, size_t rgbaSize);

/* A short fixed name for a code, e.g. "ZEM_E_MAGIC"; "ZEM_E_UNKNOWN" for any other value. */
const char* zemErrorName(ZemError code);

/* What a code means in a few English words, e.g. "not a pattern archive"; "unknown error
 * code" for any other value. Never NULL. */
const char* zemErrorText(ZemError code);

#ifdef __cplusplus
}
#endif

#endif /* ZEM_LOADER_H */
