/*
 * Checks the text helpers. They trim spaces and tabs but not line breaks, turn blank titles into
 * no title, cut a first line with an ellipsis, and count and cut by user-perceived characters with
 * an optional UTF-8 byte cap. The helpers also read hex digits and escape controls that hide or
 * reorder text. Most tests are tables of input and expected output checked in one loop.
 */
#include "common/Text.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(Text, TrimmingTakesTabsAndEverySpaceSeparatorButKeepsLineBreaks)
{
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"  \tHello world \t", "Hello world"},
        {"\u00A0Notes\u2003", "Notes"},
        {"Notes\n", "Notes\n"},
        {"\n  line \n", "\n  line \n"},
        {" \t ", ""},
        {"", ""},
    };
    // No-break and em spaces trim like plain ones, while a newline at either end stops the trim,
    // so the text framed by breaks comes back whole.
    for (const auto& c : cases)
        EXPECT_EQ(Text::trimSpacesAndTabs(QString::fromUtf8(c.text)), QString::fromUtf8(c.trimmed)) << c.text;
}

TEST(Text, ATypedTitleIsTrimmedAndNothingWhenBlank)
{
    EXPECT_EQ(Text::typedTitle(QStringLiteral(" \tBoard meeting ")), QString("Board meeting"));
    // Text of only spaces and tabs gives nullopt, the same as a null string, rather than an empty
    // title.
    EXPECT_EQ(Text::typedTitle(QStringLiteral(" \t ")), std::nullopt);
    EXPECT_EQ(Text::typedTitle(QString()), std::nullopt);
}

TEST(Text, FirstLineSkipsBlankLinesAndCutsWithAnEllipsis)
{
    // Leading blank lines are skipped and the chosen line is trimmed. A line exactly as long as
    // the limit stays whole.
    EXPECT_EQ(Text::firstLine(QStringLiteral("\n  \n  Disk full  \nmore"), 48), "Disk full");
    EXPECT_EQ(Text::firstLine(QStringLiteral("abcdefghij"), 10), "abcdefghij");
    // With a limit of 6, the expected text ends with the word before the space, followed by an
    // ellipsis.
    EXPECT_EQ(Text::firstLine(QStringLiteral("abcd efghijk"), 6), QString::fromUtf8("abcd\u2026"));
    EXPECT_EQ(Text::firstLine(QStringLiteral("\n \n"), 10), "");
}

TEST(Text, CharactersAreCountedAndCutAsAReaderSeesThem)
{
    // An "e" with a combining accent, a flag and a family emoji are one each.
    const QString text = QString::fromUtf8("e\u0301🇮🇹👨‍👩‍👧x");
    // The string holds 15 UTF-16 units: 2 for the accented e, 4 for the flag, 8 for the family and
    // 1 for x. It still counts as four characters, and a cut at 1 keeps the accent with its e.
    EXPECT_EQ(Text::characterCount(text), 4);
    EXPECT_EQ(Text::leftCharacters(text, 1), QString::fromUtf8("e\u0301"));
    EXPECT_EQ(Text::leftCharacters(text, 3), QString::fromUtf8("e\u0301🇮🇹👨‍👩‍👧"));
    EXPECT_EQ(Text::leftCharacters(text, 10), text);
    EXPECT_EQ(Text::leftCharacters(text, 0), "");
    EXPECT_EQ(Text::characterCount(QString()), 0);
}

TEST(Text, AByteCapStopsBeforeTheClusterThatWouldCrossIt)
{
    // "é" is 3 UTF-8 bytes as e plus combining accent, "ab" 2: a cap of 4 keeps "ab" only.
    const QString text = QString::fromUtf8("abe\u0301c");
    EXPECT_EQ(Text::leftCharacters(text, 10, 4), "ab");
    // A cap of 5 fits ab plus the 3-byte cluster exactly. A character limit of 2 applies first
    // when it is tighter, and a cap of 0 gives nothing.
    EXPECT_EQ(Text::leftCharacters(text, 10, 5), QString::fromUtf8("abe\u0301"));
    EXPECT_EQ(Text::leftCharacters(text, 2, 100), "ab");
    EXPECT_EQ(Text::leftCharacters(text, 10, 0), "");
}

TEST(Text, HexDigitsInEitherCase)
{
    const struct {
        char c;
        int value;
    } cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'f', 15}, {'g', -1}, {'G', -1}, {' ', -1}, {'\0', -1}};
    // Every character outside 0-9, a-f and A-F, NUL included, gives -1.
    for (const auto& c : cases)
        EXPECT_EQ(Text::hexDigitValue(c.c), c.value) << c.c;
}

TEST(Text, ControlsThatHideOrReorderTextAreEscaped)
{
    const struct {
        const char16_t* text;
        bool keepLineBreaks;
        const char16_t* escaped;
    } cases[] = {
        {u"a\x1b[2Jb\x07", false, u"a\\x1b[2Jb\\x07"},
        {u"1.3\u202e3.1", false, u"1.3\\u202e3.1"},
        {u"\u2066x\u2069\u200e\u061c", false, u"\\u2066x\\u2069\\u200e\\u061c"},
        {u"one\u2028two\u0085", false, u"one\\u2028two\\x85"},
        {u"line\nnext\ttab", false, u"line\\x0anext\\x09tab"},
        {u"line\nnext\ttab", true, u"line\nnext\ttab"},
        {u"caf\u00e9 \u00a0\u05d0", false, u"caf\u00e9 \u00a0\u05d0"}, // letters and spaces stay
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text::escapeFormatControls(QString::fromUtf16(c.text), c.keepLineBreaks), QString::fromUtf16(c.escaped))
            << QString::fromUtf16(c.text).toStdString();
}
