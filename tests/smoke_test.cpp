/*
 * Runs the real binary on a settings file holding one comment and expects a 1036-byte archive.
 */
#include <gtest/gtest.h>

#include "support/test_support.hpp"

using namespace zem::test;

TEST(Smoke, EmptySettingsGivesHeaderOnlyArchive) {
    TempDir dir;
    writeText(dir / "set.txt", "; nothing\n");
    const RunResult r = runZemBinary(dir.path(), {"set.txt"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(readBytes(dir / "set.ZEM").size(), 1036U);
}
