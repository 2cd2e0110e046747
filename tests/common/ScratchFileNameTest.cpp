// The names of this process's scratch files are asked for from worker
// threads, the library's writer among them, which may still be finishing a
// save while the process exits.
#include "common/ScratchFileName.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

// In a forked child, a detached thread keeps making and releasing index names while the main
// thread calls exit. The child must end with code 0, and the empty pattern accepts any output, so
// only a crash or abort during teardown fails the test.
TEST(ScratchFileNameDeathTest, AWriterStillNamingFilesAtExitDoesNotCrashTheExit)
{
    EXPECT_EXIT(
        {
            ScratchFileName::release(ScratchFileName::make(ScratchFileName::Kind::index));
            std::thread([] {
                // The loop never ends, so the thread is still naming files whenever exit runs.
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
    // Owning lasts only until release, even though the name itself is unchanged.
    ScratchFileName::release(name);
    EXPECT_FALSE(ScratchFileName::isOwn(name));
}

TEST(ScratchFileName, TheNameTellsWhichProcessWroteIt)
{
    const QString made = ScratchFileName::make(ScratchFileName::Kind::merge);
    EXPECT_EQ(ScratchFileName::writerOf(made), QCoreApplication::applicationPid());
    ScratchFileName::release(made);
    // The expected writer is the number after the kind's prefix. A name with no number there, with
    // 0 there, or without a scratch prefix gives no writer.
    const struct {
        const char* name;
        std::optional<qint64> writer;
    } cases[] = {
        {".index_temp_4242_0B7A3A64-0F5C-4B4E-9B0D-1E2F3A4B5C6D.json", 4242},
        {".enh_temp_7_0B7A3A64-0F5C-4B4E-9B0D-1E2F3A4B5C6D.mp3", 7},
        // Made before names carried the id: still scratch, of nobody alive.
        {".trim_temp_0B7A3A64-0F5C-4B4E-9B0D-1E2F3A4B5C6D.mp3", std::nullopt},
        {".merge_temp_0_0B7A3A64-0F5C-4B4E-9B0D-1E2F3A4B5C6D.mp3", std::nullopt},
        {"Recording_4242_0B7A3A64-0F5C-4B4E-9B0D-1E2F3A4B5C6D.mp3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScratchFileName::writerOf(QString::fromLatin1(c.name)), c.writer) << c.name;
    // A name with no id still counts as scratch, but a non-numeric field where the id would go
    // does not.
    EXPECT_TRUE(ScratchFileName::isScratch(QStringLiteral(".trim_temp_0B7A3A64-0F5C-4B4E-9B0D-1E2F3A4B5C6D.mp3")));
    EXPECT_FALSE(ScratchFileName::isScratch(QStringLiteral(".trim_temp_x_0B7A3A64-0F5C-4B4E-9B0D-1E2F3A4B5C6D.mp3")));
}
