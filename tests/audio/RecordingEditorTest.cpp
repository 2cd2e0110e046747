// What merging and trimming share: a cancel or a full disk while the edited
// file is written leaves no file behind.
#include "audio/AudioMerger.h"
#include "audio/AudioTrimmer.h"
#include "audio/EditingTestSupport.h"
#include "audio/FileSizeLimit.h"
#include "audio/ToneFiles.h"

#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <type_traits>

namespace {

// Two three-second tones joined into one.
struct Merging {
    using Error = AudioMerger::MergeError;
    // Only this prefix is compared, because the failure message goes on after it with further
    // text.
    static constexpr const char* encodingFailure = "Merge encoding failed: Could not write the MP3 file: ";

    // Writes two three-second tones, at 400 Hz and 800 Hz, so the merged output has a distinct
    // pitch in each half.
    explicit Merging(const QTemporaryDir& dir)
        : sources{dir.filePath(QStringLiteral("a.mp3")), dir.filePath(QStringLiteral("b.mp3"))}
    {
        ToneFiles::write(sources[0], {{3.0, 400}});
        ToneFiles::write(sources[1], {{3.0, 800}});
    }

    // Without a report callback the overload with no callback is used; otherwise the progress
    // arguments are dropped and only the fact of a report is passed on.
    QFuture<double> edit(const QString& destination, const std::function<void()>& onReport = {}) const
    {
        if (!onReport)
            return AudioMerger::shared().mergeAudioFiles(sources, destination);
        return AudioMerger::shared().mergeAudioFiles(sources, destination,
                                                     [onReport](double, const QString&) { onReport(); });
    }

    QStringList sources;
};

// Eight seconds cut from a ten-second recording.
struct Trimming {
    using Error = AudioTrimmer::TrimError;
    static constexpr const char* encodingFailure = "Audio trimming failed: Could not write the MP3 file: ";

    explicit Trimming(const QTemporaryDir& dir)
        : source(dir.filePath(QStringLiteral("source.mp3")))
    {
        // 3.5 s at 500 Hz plus 6.5 s at 1000 Hz make ten seconds. Trimming from 1.0 to 9.0 keeps
        // eight of them and crosses the tone change at 3.5 s.
        ToneFiles::write(source, {{3.5, 500}, {6.5, 1000}});
    }

    QFuture<double> edit(const QString& destination, const std::function<void()>& onReport = {}) const
    {
        if (!onReport)
            return AudioTrimmer::shared().trimAudioFile(source, destination, 1.0, 9.0);
        return AudioTrimmer::shared().trimAudioFile(source, destination, 1.0, 9.0,
                                                    [onReport](double) { onReport(); });
    }

    QString source;
};

// m_dir is declared first because the editor and the destination are built from it, and members
// are initialised in declaration order.
template <typename Editor>
class RecordingEditorTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    const Editor m_editor{m_dir};
    const QString m_destination = m_dir.filePath(QStringLiteral("edited.mp3"));
};

// Gives the typed-test instances readable names instead of indices; any type other than Merging is
// named Trimming.
struct EditorName {
    template <typename Editor>
    static std::string GetName(int)
    {
        return std::is_same_v<Editor, Merging> ? "Merging" : "Trimming";
    }
};

using Editors = ::testing::Types<Merging, Trimming>;
TYPED_TEST_SUITE(RecordingEditorTest, Editors, EditorName);

// The gate holds the editor at its first report, when the destination already exists. The cancel
// lands while the editor is blocked, and after release the editor must stop and remove its partial
// file.
TYPED_TEST(RecordingEditorTest, ACancelStopsTheEditAndLeavesNoFile)
{
    FirstReportGate gate;
    QFuture<double> future = this->m_editor.edit(this->m_destination, [&gate] { gate.atReport(); });
    ASSERT_TRUE(gate.waitForFirstReport());
    ASSERT_TRUE(QFileInfo::exists(this->m_destination));
    future.cancel();
    gate.release();
    future.waitForFinished();

    EXPECT_TRUE(future.isCanceled());
    EXPECT_EQ(future.resultCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(this->m_destination));
}

TYPED_TEST(RecordingEditorTest, AFullDiskIsAnErrorAndLeavesNoFile)
{
    using Error = typename TypeParam::Error;
    std::optional<Error> error;
    {
        // The limit is scoped so that it is lifted again before the checks below run.
        const FileSizeLimit limit(20000);
        error = failureOf<Error>(this->m_editor.edit(this->m_destination));
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Error::Kind::encodingFailed);
    EXPECT_TRUE(error->message().startsWith(QString::fromLatin1(TypeParam::encodingFailure)))
        << error->message().toStdString();
    EXPECT_FALSE(QFileInfo::exists(this->m_destination));
}

} // namespace
