// A trash entry is whole only in the freedesktop trash format: the
// group first, a percent-encoded Path, a DeletionDate.
#include "platform/xdg/TrashInfo.h"

#include <optional>

#include <gtest/gtest.h>

namespace {

// Each row holds the bytes of a trash entry and the path parse must yield. The row name also names
// the generated test.
struct EntryCase {
    const char* name;
    QByteArray text;
    std::optional<QString> path; // nothing: not a whole entry
};

// This is a value-parameterized fixture, so each EntryCase listed below runs
// GivesThePathOnlyOfAWholeEntry once.
class TrashInfoParse : public ::testing::TestWithParam<EntryCase> {};

TEST_P(TrashInfoParse, GivesThePathOnlyOfAWholeEntry)
{
    const EntryCase& c = GetParam();
    const std::optional<TrashInfo> info = TrashInfo::parse(c.text);
    // Parse must succeed exactly when the row expects a path. A rejected good entry and an
    // accepted bad one both fail here, and the path is compared only when both sides agree that an
    // entry exists.
    ASSERT_EQ(info.has_value(), c.path.has_value());
    if (info) {
        EXPECT_EQ(info->path, *c.path);
        // Every accepted row carries the same DeletionDate, so one fixed date and time is checked.
        // The row with a space in place of the T expects no entry at all.
        EXPECT_EQ(info->deletionDate, QDateTime(QDate(2024, 5, 1), QTime(10, 30, 5)));
    }
}

// The rows cover decoding: %20, %25 for a literal percent sign, multi-byte UTF-8, a last line
// without a newline, CRLF and keys in either order. They also cover rejection: a bare percent
// sign, a cut-off escape, an encoded NUL, and a missing group, a missing date or keys under
// another group. The name generator labels each instance by its row's name, which gtest requires
// to be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrashInfoParse,
    ::testing::Values(
        EntryCase{"Encoded", "[Trash Info]\nPath=/home/u/Revenue%20up%2020%25%20Q3.mp3\nDeletionDate=2024-05-01T10:30:05\n",
                  QStringLiteral("/home/u/Revenue up 20% Q3.mp3")},
        EntryCase{"RelativeToTheDiskTop", "[Trash Info]\nPath=lib/Call%20%233.mp3\nDeletionDate=2024-05-01T10:30:05\n",
                  QStringLiteral("lib/Call #3.mp3")},
        EntryCase{"Utf8", "[Trash Info]\nPath=/m/Z%C3%BCrich.mp3\nDeletionDate=2024-05-01T10:30:05",
                  QStringLiteral("/m/Zürich.mp3")},
        EntryCase{"KeysInAnyOrderWithCrlf", "[Trash Info]\r\nDeletionDate=2024-05-01T10:30:05\r\nPath=/a.mp3\r\n",
                  QStringLiteral("/a.mp3")},
        // Written raw, "%41" reads as "A": the entry is whole but leads elsewhere.
        EntryCase{"RawEscapeLookalike", "[Trash Info]\nPath=/x/Budget%41final.mp3\nDeletionDate=2024-05-01T10:30:05\n",
                  QStringLiteral("/x/BudgetAfinal.mp3")},
        EntryCase{"RawPercentSign", "[Trash Info]\nPath=/x/Revenue up 20% Q3.mp3\nDeletionDate=2024-05-01T10:30:05\n",
                  std::nullopt},
        EntryCase{"PercentAtTheEnd", "[Trash Info]\nPath=/x/a%2\nDeletionDate=2024-05-01T10:30:05\n", std::nullopt},
        EntryCase{"NulByte", "[Trash Info]\nPath=/x/a%00b\nDeletionDate=2024-05-01T10:30:05\n", std::nullopt},
        EntryCase{"Empty", "", std::nullopt},
        EntryCase{"NoGroup", "Path=/a.mp3\nDeletionDate=2024-05-01T10:30:05\n", std::nullopt},
        EntryCase{"NoDate", "[Trash Info]\nPath=/a.mp3\n", std::nullopt},
        EntryCase{"DateOfAnotherForm", "[Trash Info]\nPath=/a.mp3\nDeletionDate=2024-05-01 10:30:05\n", std::nullopt},
        EntryCase{"KeysOfAnotherGroup", "[Trash Info]\n[Other]\nPath=/a.mp3\nDeletionDate=2024-05-01T10:30:05\n",
                  std::nullopt}),
    [](const ::testing::TestParamInfo<EntryCase>& row) { return row.param.name; });

} // namespace
