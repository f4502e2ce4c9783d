/* A game's start-up check of its art: opens the archive its build converted and
 * compares it with the header generated beside it. Exit status 0 when they agree. */
#include <stdio.h>

#include <zem_loader.h>

#include "sprites.ZEH"

#ifndef GAME_ARCHIVE
#define GAME_ARCHIVE "sprites.ZEM"
#endif

/* Reports one pattern's size and whether it is the size the header promises. */
static int checkPattern(const ZemArchive* archive, const char* name, int pattern, int width, int height) {
    ZemPatternInfo info;
    if (zemPatternInfo(archive, (uint32_t)pattern, &info) != ZEM_OK) {
        fprintf(stderr, "%s: pattern %d is missing\n", name, pattern);
        return 0;
    }
    printf("%s: pattern %d, %u x %u\n", name, pattern, (unsigned)info.width, (unsigned)info.height);
    if (info.width != width || info.height != height) {
        fprintf(stderr, "%s: the header says %d x %d\n", name, width, height);
        return 0;
    }
    return 1;
}

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : GAME_ARCHIVE;
    ZemArchive* archive = NULL;
    ZemDiagnostic why;
    if (zemOpenFile(path, &archive, &why) != ZEM_OK) {
        fprintf(stderr, "%s: %s\n", path, why.text);
        return 1;
    }
    const unsigned count = (unsigned)zemPatternCount(archive);
    printf("sprites.ZEM: %u patterns, ZEM_SPRITES_TOTAL %d\n", count, ZEM_SPRITES_TOTAL);
    int ok = count == ZEM_SPRITES_TOTAL;
    ok = checkPattern(archive, "hero", ZEM_HERO, ZEM_HERO_WIDTH, ZEM_HERO_HEIGHT) && ok;
    ok = checkPattern(archive, "items", ZEM_ITEMS, ZEM_ITEMS_WIDTH, ZEM_ITEMS_HEIGHT) && ok;
    zemClose(archive);
    puts(ok ? "art ok" : "art does not match its header");
    return ok ? 0 : 1;
}
