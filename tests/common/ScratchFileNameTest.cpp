// The names of this process's scratch files are asked for from worker
// threads, the library's writer among them, which may still be finishing a
// save while the process exits.
#include "common/ScratchFileName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

TEST(ScratchFileNameDeathTest, AWriterStillNamingFilesAtExitDoesNotCrashTheExit)
{
    EXPECT_EXIT(
        {
            ScratchFileName::release(ScratchFileName::make(ScratchFileName::Kind::index));
            std::thread([] {
                for (;;)
                    ScratchFileName::release(ScratchFileName::make(ScratchFileName::Kind::index));
            }).detach();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ScratchFileName, NamesItMadeAreOwnUntilReleased)
{
    const QString name = ScratchFileName::make(ScratchFileName::Kind::trim);
    EXPECT_TRUE(ScratchFileName::isScratch(name));
    EXPECT_TRUE(ScratchFileName::isOwn(name));
    ScratchFileName::release(name);
    EXPECT_FALSE(ScratchFileName::isOwn(name));
}
