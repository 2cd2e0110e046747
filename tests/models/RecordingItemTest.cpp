/*
 * Checks how IndexCodec writes a RecordingItem to the index's JSON and reads it back, and checks
 * the RecordingType table. plainItem sets only the required fields, and fullItem adds every
 * optional one on top of it. parse and text convert between bytes and QJsonObject, so a case can
 * remove, null or retype a key before decoding. The decoding cases fix which inputs load as
 * written, which load only after mending (reported through decodeRecord's third argument) and
 * which are refused.
 */
#include "models/IndexCodec.h"
#include "models/RecordingItem.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The id and createdAt are fixed so tests can compare them literally. No optional field is set, so
// the encoding holds only the seven required keys.
RecordingItem plainItem()
{
    return RecordingItem{QUuid::fromString(QStringLiteral("6F1C2A4E-9B1D-4C55-8E21-0A6B3D9F7C10")),
                         QStringLiteral("Weekly sync"),
                         QStringLiteral("Weekly sync_1700000000.mp3"),
                         Date::fromReferenceSeconds(721692800.25),
                         65.4,
                         1572864,
                         {0.3f, 0.15f, 0.7f}};
}

RecordingItem fullItem()
{
    // Starting from plainItem means both records share the required fields and differ only in the
    // optionals set below.
    RecordingItem item = plainItem();
    item.transcript = QStringLiteral("Hello there.");
    // Random segment ids are fine here: round trips compare against this same object, not against
    // fixed text.
    item.transcriptSegments = QList<TranscriptSegment>{
        {QUuid::createUuid(), 0.0, 1.5, QStringLiteral("Hello")},
        {QUuid::createUuid(), 1.5, 2.25, QStringLiteral("there.")}};
    item.enhancedFileName = QStringLiteral("Weekly sync_1700000000_enhanced.mp3");
    // A newline and a non-ASCII symbol in the summary make the round trip cover escaping and UTF-8
    // as well.
    item.summary = QStringLiteral("# 📋 Recap\n- one");
    // This date has a fractional part, so any loss of precision in summaryCreatedAt breaks
    // equality after decoding.
    item.summaryCreatedAt = Date::fromReferenceSeconds(721693000.5);
    item.recordingType = RecordingType::oneOnOne;
    return item;
}

// Bytes that are not a JSON object give an empty object, so a test fails on its expectations
// rather than crashing.
QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// Compact text lets an edited object go back to decodeRecord as plain bytes.
QByteArray text(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Sorting the keys makes the check independent of the order in which the object lists them.
TEST(RecordingItem, AbsentOptionalsLeaveOnlyTheSevenRequiredKeys)
{
    const RecordingItem item = plainItem();
    const QByteArray encoded = IndexCodec::encodeRecord(item);
    const QJsonObject json = parse(encoded);
    QStringList keys = json.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"createdAt", "duration", "fileName", "fileSizeBytes", "id", "title",
                                 "waveformSamples"}));
    EXPECT_EQ(json.value("id").toString(), QStringLiteral("6F1C2A4E-9B1D-4C55-8E21-0A6B3D9F7C10"));
    // createdAt is written as raw reference seconds, fraction included, not as a formatted date.
    EXPECT_DOUBLE_EQ(json.value("createdAt").toDouble(), 721692800.25);
    EXPECT_EQ(IndexCodec::decodeRecord(encoded), item);
}

TEST(RecordingItem, FullRecordRoundTripsThroughTheIndexText)
{
    const RecordingItem item = fullItem();
    const QByteArray text = IndexCodec::encodeRecord(item);
    // Floats are written in their shortest form, not as widened doubles.
    EXPECT_TRUE(text.contains("[0.3,0.15,0.7]")) << text.toStdString();
    // The type is stored by its raw name, the same string that RecordingTypes::rawValue returns.
    EXPECT_TRUE(text.contains("\"recordingType\":\"oneOnOne\""));
    // Segment keys in their own order, not sorted.
    EXPECT_TRUE(text.contains(R"({"id":")") && text.contains(R"(","start":0,"end":1.5,"text":"Hello"})"))
        << text.toStdString();
    const auto decoded = IndexCodec::decodeRecord(text);
    // ASSERT ends the test here on failure, so the dereference below never sees an empty result.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, item);
}

// A record with no type reports meeting, yet that default is never written back; the key stays out
// of the encoding.
TEST(RecordingItem, MissingTypeCountsAsMeetingAndStaysAbsent)
{
    RecordingItem item = plainItem();
    EXPECT_EQ(item.effectiveRecordingType(), RecordingType::meeting);
    EXPECT_FALSE(IndexCodec::encodeRecord(item).contains("recordingType"));
}

TEST(RecordingItem, DecodingTable)
{
    // The object is left open so that each case's tail can add keys before it closes the brace.
    const char* base = R"({"id":"6F1C2A4E-9B1D-4C55-8E21-0A6B3D9F7C10","title":"T","fileName":"T_1.mp3",
        "createdAt":1.5,"duration":2,"fileSizeBytes":10,"waveformSamples":[0.5])";
    // A type this version does not know (a newer version's) reads as none,
    // so its recording is never lost; a value of the wrong kind is mended to
    // its default. Either way the record's original goes to a side copy.
    struct Case {
        const char* tail;
        // True when the record decodes with nothing changed or dropped.
        bool asWritten;
    } cases[] = {
        {"}", true},
        {R"(,"unknownKey":{"x":1}})", true},
        {R"(,"summary":null,"transcript":null})", true},
        {R"(,"recordingType":"quickNote"})", true},
        {R"(,"recordingType":"standup"})", false},
        {R"(,"recordingType":"Meeting"})", false},
        {R"(,"recordingType":3})", false},
        {R"(,"transcriptSegments":[{"id":"6F1C2A4E-9B1D-4C55-8E21-0A6B3D9F7C11","start":0,"end":1}]})", false},
        {R"(,"summaryCreatedAt":"yesterday"})", false},
        {R"(,"duration":1e999})", false},
    };
    // Every case must still decode; only the mended flag varies. For example, recordingType 3 is a
    // number where a name is expected, so it is dropped, the type stays empty and mended is true.
    for (const auto& c : cases) {
        bool mended = false;
        const auto decoded = IndexCodec::decodeRecord(QByteArray(base) + c.tail, nullptr, &mended);
        ASSERT_TRUE(decoded) << c.tail;
        EXPECT_EQ(!mended, c.asWritten) << c.tail;
        // Only a known raw value (quickNote) keeps a type. An unknown name, a capitalised name or
        // a number all leave it empty.
        if (decoded && QByteArray(c.tail).contains("recordingType")) {
            EXPECT_EQ(decoded->recordingType.has_value(), QByteArray(c.tail).contains("quickNote")) << c.tail;
        }
    }

    // A null optional reads as absent, not as an empty string.
    const auto withNullSummary = IndexCodec::decodeRecord(QByteArray(base) + R"(,"summary":null})");
    ASSERT_TRUE(withNullSummary);
    EXPECT_FALSE(withNullSummary->summary.has_value());

    // Required keys, wrong kinds and malformed ids: only a record without its
    // id, file name or date is set aside; the others load mended.
    const QJsonObject good = parse(QByteArray(base) + "}");
    // Each required key is first removed, then set to null. Only id, fileName and createdAt make
    // the record unloadable; the other four are mended to a default, and the record loads.
    for (const char* key : {"id", "title", "fileName", "createdAt", "duration", "fileSizeBytes", "waveformSamples"}) {
        const bool identity = QByteArray(key) == "id" || QByteArray(key) == "fileName" || QByteArray(key) == "createdAt";
        QJsonObject missing = good;
        missing.remove(QLatin1String(key));
        bool mended = false;
        // A refused record leaves mended false, so the flag marks only records that actually load.
        EXPECT_EQ(IndexCodec::decodeRecord(text(missing), nullptr, &mended).has_value(), !identity) << "without " << key;
        EXPECT_EQ(mended, !identity) << "without " << key;
        missing.insert(QLatin1String(key), QJsonValue::Null);
        EXPECT_EQ(IndexCodec::decodeRecord(text(missing)).has_value(), !identity) << key << " null";
    }
    // An id that is not a bare uuid (even one wrapped in braces) is refused. A fractional or
    // string size, a string duration and a numeric title load mended.
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, QJsonValue>>{
             {"id", QStringLiteral("not-a-uuid")},
             {"id", QStringLiteral("{6F1C2A4E-9B1D-4C55-8E21-0A6B3D9F7C10}")},
             {"fileSizeBytes", 12.5},
             {"fileSizeBytes", QStringLiteral("10")},
             {"duration", QStringLiteral("2")},
             {"title", 5}}) {
        QJsonObject wrong = good;
        wrong.insert(QLatin1String(key), value);
        bool mended = false;
        EXPECT_EQ(IndexCodec::decodeRecord(text(wrong), nullptr, &mended).has_value(), QByteArray(key) != "id") << key;
        EXPECT_EQ(mended, QByteArray(key) != "id") << key;
    }
}

// Records sharing an id hash alike even when unequal, so a QSet, which compares with == within a
// bucket, keeps both.
TEST(RecordingItem, EqualityComparesEveryFieldButHashingOnlyTheId)
{
    const RecordingItem a = fullItem();
    RecordingItem b = a;
    EXPECT_EQ(a, b);
    b.title = QStringLiteral("Another title");
    EXPECT_NE(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    QSet<RecordingItem> set{a, b};
    EXPECT_EQ(set.size(), 2); // unequal values with the same id both stay

    RecordingItem c = a;
    // An optional that is present on one side and absent on the other counts as a difference.
    c.summary.reset();
    EXPECT_NE(a, c);
    c = a;
    // A microsecond apart is enough to differ: dates compare exactly, with no tolerance.
    c.summaryCreatedAt = Date::fromReferenceSeconds(c.summaryCreatedAt->referenceSeconds() + 1e-6);
    EXPECT_NE(a, c);
}

TEST(RecordingType, TableAndRawValues)
{
    struct Row {
        RecordingType type;
        const char* raw;
        const char* name;
        const char* icon;
        const char* description;
    } rows[] = {
        {RecordingType::meeting, "meeting", "Meeting", "person.3.fill",
         "Executive summary, key takeaways, agreed decisions, and next action items."},
        {RecordingType::brainstorming, "brainstorming", "Brainstorming", "lightbulb.fill",
         "Core concept, emerging ideas, critical trade-offs, and validated next experiments."},
        {RecordingType::interview, "interview", "Interview", "mic.and.signal.meter.fill",
         "Subject profile, key topics, notable quotes, and follow-up inquiries."},
        {RecordingType::oneOnOne, "oneOnOne", "1-on-1 Sync", "person.2.fill",
         "Check-in context, mutual feedback, blockers, and agreed commitments."},
        {RecordingType::lecture, "lecture", "Lecture", "book.fill",
         "Central thesis, key principles, definitions, case studies, and reference notes."},
        {RecordingType::quickNote, "quickNote", "Voice Note", "note.text",
         "Core thoughts, contextual reflections, and immediate reminders."},
    };
    // The count check makes a seventh case fail here instead of going unchecked by the rows.
    ASSERT_EQ(RecordingTypes::allCases().size(), 6);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].raw);
        // allCases must list the cases in the same order as the rows.
        EXPECT_EQ(RecordingTypes::allCases()[int(i)], rows[i].type);
        EXPECT_EQ(RecordingTypes::rawValue(rows[i].type), QLatin1String(rows[i].raw));
        EXPECT_EQ(RecordingTypes::id(rows[i].type), QLatin1String(rows[i].raw));
        EXPECT_EQ(RecordingTypes::displayName(rows[i].type), QLatin1String(rows[i].name));
        EXPECT_EQ(RecordingTypes::systemIcon(rows[i].type), QLatin1String(rows[i].icon));
        EXPECT_EQ(RecordingTypes::fromRawValue(QLatin1String(rows[i].raw)), rows[i].type);
        EXPECT_EQ(RecordingTypes::description(rows[i].type), QLatin1String(rows[i].description));
    }
    // Lookup is case sensitive, and an empty string matches no case.
    EXPECT_FALSE(RecordingTypes::fromRawValue(QStringLiteral("Meeting")));
    EXPECT_FALSE(RecordingTypes::fromRawValue(QString()));
}
