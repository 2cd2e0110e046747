/*
 * Decodes one JSON record of the library index into a RecordingItem with simdjson's on-demand
 * parser. decode reads strictly first and, if that fails, reads again leniently on text whose
 * invalid UTF-8 was replaced. decodeWhole reads a very large waveform apart with WaveformText and
 * parses the rest with "[]" in its place. decodeText walks the object's members, turns each name
 * into one bit, lets a Reader read the typed value and keep the first problem, then checks the
 * bits against the required keys. The decoder's Parser, with its segment buffer, is reused by
 * every decodeText call on the same decoder.
 */
#include "models/RecordDecoder.h"

#include "models/JsonScan.h"
#include "models/LenientJsonString.h"
#include "models/UuidText.h"
#include "models/WaveformReducer.h"
#include "models/WaveformText.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ondemand = simdjson::ondemand;

// Owned by the decoder and reused across calls; the Reader borrows `segments` by reference, so at
// most one Reader may use it at a time.
struct RecordDecoder::Parser {
    ondemand::parser parser;
    // A record's segments gather here first, so each list is allocated once,
    // at its size, instead of growing segment by segment.
    std::vector<TranscriptSegment> segments;
};

namespace {

// One bit per known key, so the keys a record held fold into one unsigned; kUnknown is 0, so an
// unknown name adds nothing to `seen` and matches neither kRequired nor kIdentity.
enum Key : unsigned {
    kId = 1u << 0,
    kTitle = 1u << 1,
    kFileName = 1u << 2,
    kCreatedAt = 1u << 3,
    kDuration = 1u << 4,
    kFileSizeBytes = 1u << 5,
    kWaveformSamples = 1u << 6,
    kTranscript = 1u << 7,
    kTranscriptSegments = 1u << 8,
    kEnhancedFileName = 1u << 9,
    kSummary = 1u << 10,
    kSummaryCreatedAt = 1u << 11,
    kRecordingType = 1u << 12,
    kUnknown = 0,
};
// kRequired holds the seven keys a strict reading must see. kIdentity holds the three that no
// lenient reading may default: a failure on one of them fails the whole record.
constexpr unsigned kRequired = kId | kTitle | kFileName | kCreatedAt | kDuration | kFileSizeBytes | kWaveformSamples;
constexpr unsigned kIdentity = kId | kFileName | kCreatedAt;

struct KeyName {
    std::string_view name;
    Key key;
};
// Searched both ways: keyOf goes from name to bit, and nameOf goes from bit to name for the
// "missing key" message. A linear scan over thirteen entries.
constexpr KeyName kKeys[] = {
    {"id", kId},
    {"title", kTitle},
    {"fileName", kFileName},
    {"createdAt", kCreatedAt},
    {"duration", kDuration},
    {"fileSizeBytes", kFileSizeBytes},
    {"waveformSamples", kWaveformSamples},
    {"transcript", kTranscript},
    {"transcriptSegments", kTranscriptSegments},
    {"enhancedFileName", kEnhancedFileName},
    {"summary", kSummary},
    {"summaryCreatedAt", kSummaryCreatedAt},
    {"recordingType", kRecordingType},
};

// An exact, case-sensitive match: "Title" or "file_name" yields kUnknown, and its value is
// skipped.
Key keyOf(std::string_view name)
{
    for (const KeyName& entry : kKeys) {
        if (entry.name == name)
            return entry.key;
    }
    return kUnknown;
}

// Empty for a bit that is not in the table; decodeText only asks for bits of kRequired, and all of
// them are listed.
QString nameOf(unsigned key)
{
    for (const KeyName& entry : kKeys) {
        if (entry.key == key)
            return QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size()));
    }
    return {};
}

// Reads one value per call. Every reading method returns false after `fail` has stored a reason,
// and only the first reason is kept, so the message names the earliest failure.
class Reader {
public:
    Reader(std::vector<TranscriptSegment>& gathered, bool lenientValues)
        : lenient(lenientValues)
        , m_gathered(gathered)
    {
    }

    // Mends what can be mended without guessing: a value that cannot be read
    // takes its default, an unreadable waveform value 0, an unreadable
    // transcript segment is left out.
    const bool lenient;
    // The first failure's reason; lenient callers clear it to go on to the next value.
    QString problem;
    // Set when the title was longer than the library keeps.
    bool titleCut = false;
    // Set when a value this version does not know (a recording type of a
    // newer one) was read as none.
    bool valueUnknown = false;

    // Always returns false, so a caller can write `return fail(...)`; a later failure never
    // overwrites an earlier one.
    bool fail(const QString& why)
    {
        if (problem.isEmpty())
            problem = why;
        return false;
    }
    bool fail(std::string_view key, const char* what)
    {
        return fail(QStringLiteral("\"%1\" %2").arg(QLatin1String(key.data(), qsizetype(key.size())), QLatin1String(what)));
    }
    bool fail(simdjson::error_code error) { return fail(QString::fromUtf8(simdjson::error_message(error))); }

    // A value whose type cannot be read counts as not null, which leaves the typed reader that
    // follows to report it.
    bool isNull(ondemand::value& value)
    {
        ondemand::json_type type;
        return !value.type().get(type) && type == ondemand::json_type::null;
    }

    // The raw token is taken before get_string. When simdjson rejects a string's escapes or bytes
    // (STRING_ERROR) and the token starts with a quote, LenientJsonString gets a second try at the
    // quoted text.
    bool string(ondemand::value& value, std::string_view key, QString& out)
    {
        const std::string_view token = value.raw_json_token();
        std::string_view text;
        const simdjson::error_code error = value.get_string().get(text);
        if (!error) {
            out = QString::fromUtf8(text.data(), qsizetype(text.size()));
            return true;
        }
        if (error == simdjson::STRING_ERROR && !token.empty() && token.front() == '"' && LenientJsonString::read(token, out))
            return true;
        return fail(key, error == simdjson::INCORRECT_TYPE ? "is not a string" : "is not a readable string");
    }

    // A title is kept to its first `RecordDecoder::longestTitle` characters;
    // only the bytes that can hold them are converted, however long it is.
    bool title(ondemand::value& value, std::string_view key, QString& out)
    {
        // A character takes at most four UTF-8 bytes, so longestTitle characters fit in
        // 4×longestTitle bytes. Text longer than enoughBytes therefore holds more than
        // longestTitle+1 characters. Any sequence broken at the cut lies past the characters kept,
        // and cutTitle still sees a title too long and reports it.
        constexpr size_t enoughBytes = size_t(RecordDecoder::longestTitle) * 4 + 4;
        const std::string_view token = value.raw_json_token();
        std::string_view text;
        const simdjson::error_code error = value.get_string().get(text);
        if (!error)
            out = QString::fromUtf8(text.data(), qsizetype(std::min(text.size(), enoughBytes)));
        else if (!(error == simdjson::STRING_ERROR && !token.empty() && token.front() == '"'
                   && LenientJsonString::read(token, out)))
            return fail(key, error == simdjson::INCORRECT_TYPE ? "is not a string" : "is not a readable string");
        // Runs for the lenient fallback too, so a title read through LenientJsonString is cut the
        // same way.
        titleCut = RecordDecoder::cutTitle(out);
        return true;
    }

    bool optionalString(ondemand::value& value, std::string_view key, std::optional<QString>& out)
    {
        if (isNull(value)) {
            out.reset();
            return true;
        }
        QString text;
        if (!string(value, key, text))
            return false;
        out = std::move(text);
        return true;
    }

    // Has no lenient fallback: an escaped string simdjson cannot read fails as "is not a UUID".
    bool uuid(ondemand::value& value, std::string_view key, QUuid& out)
    {
        std::string_view text;
        if (const simdjson::error_code error = value.get_string().get(text))
            return fail(key, error == simdjson::INCORRECT_TYPE ? "is not a string" : "is not a UUID");
        const auto id = UuidText::parse(text);
        if (!id)
            return fail(key, "is not a UUID");
        out = *id;
        return true;
    }

    bool number(ondemand::value& value, std::string_view key, double& out)
    {
        if (const simdjson::error_code error = value.get_double().get(out))
            return fail(key, error == simdjson::INCORRECT_TYPE ? "is not a number" : "is not a number a double holds");
        return true;
    }

    // Tries int64 first. Only INCORRECT_TYPE (a token written as a float) is retried as a double,
    // and other errors fail at once.
    bool integer(ondemand::value& value, std::string_view key, qint64& out)
    {
        int64_t whole = 0;
        const simdjson::error_code error = value.get_int64().get(whole);
        if (!error) {
            out = whole;
            return true;
        }
        if (error != simdjson::INCORRECT_TYPE)
            return fail(key, "is not an integer");
        // Written as a double ("1e3", "1024.0"): whole and in range is fine.
        double number = 0;
        // The bound keeps the cast inside int64, whose largest value is about 9.22e18. "1e3" gives
        // 1000, while "1024.5" and "1e19" fail.
        if (value.get_double().get(number) || number != std::trunc(number) || std::fabs(number) >= 9.2e18)
            return fail(key, "is not an integer");
        out = qint64(number);
        return true;
    }

    // Counts the elements first so that WaveformReducer knows the total before the first add. A
    // non-finite sample is drawn as 0, even in a strict reading.
    bool waveform(ondemand::value& value, QList<float>& out)
    {
        ondemand::array array;
        if (value.get_array().get(array))
            return fail("waveformSamples", "is not an array");
        size_t count = 0;
        if (const simdjson::error_code error = array.count_elements().get(count))
            return fail(error);
        WaveformReducer reducer(count);
        for (auto element : array) {
            if (const simdjson::error_code error = element.error())
                return fail(error);
            double sample = 0;
            if (const simdjson::error_code error = element.get_double().get(sample)) {
                if (!lenient)
                    return fail(error == simdjson::INCORRECT_TYPE ? QStringLiteral("a waveform sample is not a number")
                                                                  : QString::fromUtf8(simdjson::error_message(error)));
                sample = 0; // NaN, 1e999, a string: no height to draw
            }
            reducer.add(float(std::isfinite(sample) ? sample : 0));
        }
        out = reducer.take();
        return true;
    }

    // Null clears the transcript segments. Segments gather in the shared buffer and are then moved
    // into a QList reserved at its final size. A lenient reading skips elements that are not
    // objects and segments that fail, and clears their problem. A strict reading prefixes the
    // problem with "a transcript segment: ".
    bool segments(ondemand::value& value, std::optional<QList<TranscriptSegment>>& out)
    {
        if (isNull(value)) {
            out.reset();
            return true;
        }
        ondemand::array array;
        if (value.get_array().get(array))
            return fail("transcriptSegments", "is not an array");
        // Cleared first because an earlier call that failed returned without clearing, which can
        // leave segments in the buffer.
        m_gathered.clear();
        for (auto element : array) {
            if (const simdjson::error_code error = element.error())
                return fail(error);
            ondemand::object object;
            if (const simdjson::error_code error = element.get_object().get(object)) {
                if (lenient && error == simdjson::INCORRECT_TYPE)
                    continue;
                return fail(error == simdjson::INCORRECT_TYPE ? QStringLiteral("a transcript segment is not an object")
                                                              : QString::fromUtf8(simdjson::error_message(error)));
            }
            TranscriptSegment segment;
            if (!this->segment(object, segment)) {
                if (lenient) {
                    problem.clear();
                    continue;
                }
                problem = QStringLiteral("a transcript segment: ") + problem;
                return false;
            }
            m_gathered.push_back(std::move(segment));
        }
        QList<TranscriptSegment> list;
        list.reserve(qsizetype(m_gathered.size()));
        for (TranscriptSegment& segment : m_gathered)
            list.append(std::move(segment));
        m_gathered.clear();
        out = std::move(list);
        return true;
    }

    // All four of id, start, end and text are needed, and other keys are ignored. A repeated key
    // is read again, so its last value wins.
    bool segment(ondemand::object& object, TranscriptSegment& out)
    {
        enum : unsigned { id = 1, start = 2, end = 4, text = 8 };
        unsigned seen = 0;
        for (auto result : object) {
            ondemand::field field;
            std::string_view name;
            if (const simdjson::error_code error = std::move(result).get(field))
                return fail(error);
            if (const simdjson::error_code error = field.unescaped_key().get(name))
                return fail(error);
            ondemand::value value = field.value();
            bool ok = true;
            if (name == "id") {
                ok = uuid(value, name, out.id);
                seen |= id;
            } else if (name == "start") {
                ok = number(value, name, out.start);
                seen |= start;
            } else if (name == "end") {
                ok = number(value, name, out.end);
                seen |= end;
            } else if (name == "text") {
                ok = string(value, name, out.text);
                seen |= text;
            }
            if (!ok)
                return false;
        }
        if (seen != (id | start | end | text))
            return fail(QStringLiteral("a transcript segment lacks one of \"id\", \"start\", \"end\", \"text\""));
        return true;
    }

    // Sends each key to its reader. kUnknown returns true without touching the value, so the
    // iteration steps over it. Both dates are stored as Date::fromReferenceSeconds of the number
    // read.
    bool field(ondemand::value& value, std::string_view name, Key key, RecordingItem& item)
    {
        switch (key) {
        case kId:
            return uuid(value, name, item.id);
        case kTitle:
            return title(value, name, item.title);
        case kFileName:
            return string(value, name, item.fileName);
        case kCreatedAt: {
            double seconds = 0;
            if (!number(value, name, seconds))
                return false;
            item.createdAt = Date::fromReferenceSeconds(seconds);
            return true;
        }
        case kDuration:
            return number(value, name, item.duration);
        case kFileSizeBytes:
            return integer(value, name, item.fileSizeBytes);
        case kWaveformSamples:
            return waveform(value, item.waveformSamples);
        case kTranscript:
            return optionalString(value, name, item.transcript);
        case kTranscriptSegments:
            return segments(value, item.transcriptSegments);
        case kEnhancedFileName:
            return optionalString(value, name, item.enhancedFileName);
        case kSummary:
            return optionalString(value, name, item.summary);
        case kSummaryCreatedAt: {
            if (isNull(value)) {
                item.summaryCreatedAt.reset();
                return true;
            }
            double seconds = 0;
            if (!number(value, name, seconds))
                return false;
            item.summaryCreatedAt = Date::fromReferenceSeconds(seconds);
            return true;
        }
        case kRecordingType: {
            std::optional<QString> raw;
            if (!optionalString(value, name, raw))
                return false;
            // A type from a newer version reads as none rather than losing the
            // record; the record's text is kept aside, type and all.
            item.recordingType = raw ? RecordingTypes::fromRawValue(*raw) : std::nullopt;
            // Only a string that RecordingTypes does not know sets the flag; null is a plain
            // "none".
            if (raw && !item.recordingType)
                valueUnknown = true;
            return true;
        }
        case kUnknown:
            return true;
        }
        return true;
    }

private:
    std::vector<TranscriptSegment>& m_gathered;
};

// A field that could not be read takes the value of a record that never had it.
void resetField(unsigned key, RecordingItem& item)
{
    // Used only after a lenient failure on a key outside kIdentity. A failure on id, fileName or
    // createdAt ends the record before this runs, so those keys fall to the default case.
    const RecordingItem blank;
    switch (key) {
    case kTitle: item.title = blank.title; break;
    case kDuration: item.duration = blank.duration; break;
    case kFileSizeBytes: item.fileSizeBytes = blank.fileSizeBytes; break;
    case kWaveformSamples: item.waveformSamples = blank.waveformSamples; break;
    case kTranscript: item.transcript.reset(); break;
    case kTranscriptSegments: item.transcriptSegments.reset(); break;
    case kEnhancedFileName: item.enhancedFileName.reset(); break;
    case kSummary: item.summary.reset(); break;
    case kSummaryCreatedAt: item.summaryCreatedAt.reset(); break;
    case kRecordingType: item.recordingType.reset(); break;
    default: break;
    }
}

// Records this large are unusual enough (a normal one is a few tens of
// kilobytes) that their waveform is read apart, see WaveformText.
constexpr size_t kLargeRecord = 1 << 20;

} // namespace

RecordDecoder::RecordDecoder()
    : m_parser(std::make_unique<Parser>())
{
}

RecordDecoder::~RecordDecoder() = default;

// simdjson reads up to SIMDJSON_PADDING bytes past the text. Every caller passes a capacity at
// least size + padding, so the memory behind the text must really extend that far.
size_t RecordDecoder::padding()
{
    return simdjson::SIMDJSON_PADDING;
}

// Counts characters as code points, so a valid surrogate pair counts once. If longestTitle were 3,
// "ab😀c" (five UTF-16 units) steps `at` to 1, 2 and 4, and is cut to "ab😀". A title of exactly
// longestTitle code points but more UTF-16 units passes the first check, reaches the end in the
// loop, and returns false.
bool RecordDecoder::cutTitle(QString& title)
{
    if (title.size() <= longestTitle)
        return false;
    qsizetype at = 0;
    for (int characters = 0; characters < longestTitle && at < title.size(); ++characters)
        at += title.at(at).isHighSurrogate() && at + 1 < title.size() && title.at(at + 1).isLowSurrogate() ? 2 : 1;
    if (at >= title.size())
        return false;
    title.truncate(at);
    return true;
}

// `problem` gets the strict reading's reason. `mended` is true when the lenient reading succeeded,
// a title was cut, or a recording type was unknown.
std::optional<RecordingItem> RecordDecoder::decode(std::string_view text, QString& problem, bool* mended)
{
    if (mended)
        *mended = false;
    bool altered = false;
    // The strict pass assumes the caller's buffer already has padding after the text.
    std::optional<RecordingItem> item = decodeWhole(text, text.size() + padding(), false, problem, altered);
    if (!item) {
        // Again, mending what can be mended: invalid UTF-8 becomes U+FFFD first.
        std::string valid;
        std::string_view source = text;
        size_t capacity = text.size() + padding();
        // QString::fromUtf8 replaces each invalid sequence with U+FFFD. The copy is reserved with
        // padding, so its capacity covers what simdjson reads past the end.
        if (!simdjson::validate_utf8(text.data(), text.size())) {
            const QByteArray replaced = QString::fromUtf8(text.data(), qsizetype(text.size())).toUtf8();
            valid.reserve(size_t(replaced.size()) + padding());
            valid.assign(replaced.constData(), size_t(replaced.size()));
            source = valid;
            capacity = valid.capacity();
        }
        QString why;
        item = decodeWhole(source, capacity, true, why, altered);
        // The lenient reason went into `why`, so the caller still sees why the strict reading
        // failed.
        if (!item)
            return std::nullopt; // the first reading's problem stands
        problem.clear();
        if (mended)
            *mended = true;
    }
    // A strict reading can set `altered` too, through a cut title or an unknown type.
    if (altered && mended)
        *mended = true;
    return item;
}

std::optional<RecordingItem> RecordDecoder::decodeWhole(std::string_view text, size_t capacity, bool lenient,
                                                        QString& problem, bool& altered)
{
    // A waveform is read apart only when the record is at least 1 MiB and its waveform value takes
    // half of that or more. A large record with a small waveform is parsed in place, with no copy.
    if (text.size() >= kLargeRecord) {
        // Only a large waveform is read apart: a record large for its text
        // (a long title) parses as it is, without a copy of the rest.
        const std::optional<JsonScan::Span> waveform = JsonScan::memberValue(text, "\"waveformSamples\"");
        if (waveform && waveform->size >= kLargeRecord / 2) {
            QString waveformProblem;
            auto bars = WaveformText::read(text.substr(waveform->offset, waveform->size), waveformProblem);
            // In a lenient reading an unreadable waveform does not fail the record: the item keeps
            // what the empty array decodes to.
            if (!bars && !lenient) {
                problem = waveformProblem;
                return std::nullopt;
            }
            // The rest of the record, with an empty waveform in place.
            std::string rest;
            // Two bytes for "[]" plus padding, so rest.capacity() covers what simdjson reads past
            // the end.
            rest.reserve(text.size() - waveform->size + 2 + padding());
            rest.append(text.substr(0, waveform->offset));
            rest.append("[]");
            rest.append(text.substr(waveform->offset + waveform->size));
            auto item = decodeText(rest, rest.capacity(), lenient, problem, altered);
            if (item && bars)
                item->waveformSamples = std::move(*bars);
            return item;
        }
    }
    return decodeText(text, capacity, lenient, problem, altered);
}

// Members are read in document order, so a repeated key keeps its last readable value. A required
// key holding null is skipped, and its bit stays unset.
std::optional<RecordingItem> RecordDecoder::decodeText(std::string_view text, size_t capacity, bool lenient,
                                                       QString& problem, bool& altered)
{
    Reader reader(m_parser->segments, lenient);
    auto failed = [&]() -> std::optional<RecordingItem> {
        problem = reader.problem;
        return std::nullopt;
    };
    ondemand::document document;
    if (const simdjson::error_code error =
            m_parser->parser.iterate(text.data(), text.size(), capacity).get(document)) {
        reader.fail(error);
        return failed();
    }
    ondemand::object object;
    if (const simdjson::error_code error = document.get_object().get(object)) {
        reader.fail(error == simdjson::INCORRECT_TYPE ? QStringLiteral("a recording is not an object")
                                                      : QString::fromUtf8(simdjson::error_message(error)));
        return failed();
    }
    RecordingItem item;
    unsigned seen = 0;
    for (auto result : object) {
        ondemand::field field;
        std::string_view name;
        if (const simdjson::error_code error = std::move(result).get(field)) {
            reader.fail(error);
            return failed();
        }
        if (const simdjson::error_code error = field.unescaped_key().get(name)) {
            reader.fail(error);
            return failed();
        }
        const Key key = keyOf(name);
        ondemand::value value = field.value();
        // A required key holding null is as good as missing.
        if ((key & kRequired) && reader.isNull(value))
            continue;
        if (!reader.field(value, name, key, item)) {
            // Without its id, file or date a record cannot be told apart or found.
            if (!lenient || (key & kIdentity))
                return failed();
            // The failed field is reset to the blank record's value but still counts as seen
            // below, so the record is kept.
            reader.problem.clear();
            resetField(key, item);
        }
        seen |= key;
    }
    // A lenient reading defaults every required key outside kIdentity, so only a missing id,
    // fileName or createdAt can fail it.
    if (lenient)
        seen |= kRequired & ~kIdentity;
    altered = reader.titleCut || reader.valueUnknown;
    if ((seen & kRequired) != kRequired) {
        // Walks bits 1, 2, 4 … and stops at the first bit outside kRequired. Because the required
        // bits are the lowest seven, this checks exactly those. With title and duration both
        // missing, "title" is reported.
        for (unsigned key = 1; key & kRequired; key <<= 1) {
            if (!(seen & key)) {
                reader.fail(QStringLiteral("missing key \"%1\"").arg(nameOf(key)));
                break;
            }
        }
        return failed();
    }
    return item;
}
