#include "audio/AudioMixerRecorder.h"

#include "support/CombinedServerRecording.h"
#include "platform/media/Mp3Decoder.h"
#include "support/PulseTestTools.h"
#include "support/RecorderTestSteps.h"
#include "support/ServerRecording.h"
#include "support/SharedConnectionDefaults.h"
#include "support/TemporaryModule.h"
#include "support/TestEnvironment.h"
#include "support/ToneDetector.h"
#include "support/TracedTone.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

using namespace PulseTestTools;
using TracedTone::Placement;

namespace {

// Multiples of 220.5 Hz, which the tracing tells apart.
constexpr double systemTone = 441;
constexpr double micTone = 661.5;
constexpr unsigned systemSeed = 1;
constexpr unsigned micSeed = 2;
constexpr double tolerance = 0.010;
// The microphone is an output's monitor: its timing is what the server
// reports of it (a remapped source does not count what its master holds).
const AudioDevice tracedMic{QStringLiteral("traced_mic_out.monitor"), QStringLiteral("Traced_Microphone"), false};
const AudioDevice silentMic{QStringLiteral("traced_silence.monitor"), QStringLiteral("Silence"), false};

using RecorderTestSteps::await;
using RecorderTestSteps::decode;
using RecorderTestSteps::runFor;

void setDefaultSink(const QString& sink)
{
    pactl({QStringLiteral("set-default-sink"), sink});
    for (int attempt = 0; attempt < 40 && pactl({QStringLiteral("get-default-sink")}) != sink; ++attempt)
        QThread::msleep(50);
}

// Stops this process for `seconds` from a child, as a busy or swapping
// machine holds it up.
void holdUp(int seconds)
{
    QProcess holder;
    holder.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("kill -STOP %1; sleep %2; kill -CONT %1")
                                                                  .arg(QCoreApplication::applicationPid())
                                                                  .arg(seconds)});
    holder.waitForFinished(30000);
}

struct Tracks {
    std::vector<Placement> system;
    std::vector<Placement> mic;
};

Tracks traceBoth(const std::vector<int16_t>& audio)
{
    return {TracedTone::trace(audio, systemTone, systemSeed), TracedTone::trace(audio, micTone, micSeed)};
}

// Where the microphone stands against the system audio, by the quarter of the
// system's tone: the difference of their deltas, where the microphone's holds
// steady for half a second around (a change of either is placed only to the
// quarter second).
std::map<long, double> offsets(const std::vector<Placement>& system, const std::vector<Placement>& mic)
{
    std::map<long, double> result;
    for (const Placement& s : system) {
        const double before = TracedTone::deltaAt(mic, s.at - 0.5);
        const double after = TracedTone::deltaAt(mic, s.at + 0.5);
        if (std::isnan(before) || std::abs(after - before) > 0.001)
            continue;
        result[s.block] = after - s.delta;
    }
    return result;
}

// Where a track's tone moved, and by how much: what two recorders of one
// output both show moved in what the server played; what one alone shows, it
// lost itself.
void printJumps(const char* name, const std::vector<Placement>& placements)
{
    std::printf("[jumps] %s:", name);
    for (size_t i = 1; i < placements.size(); ++i) {
        const double change = placements[i].delta - placements[i - 1].delta;
        if (std::abs(change) > 0.003)
            std::printf(" %.2fs:%+.1fms", placements[i].at, change * 1000);
    }
    std::printf("\n");
}

// Whether a server recording lost audio somewhere: its tone comes earlier
// from then on.
bool lostAudio(const std::vector<Placement>& placements)
{
    for (size_t i = 1; i < placements.size(); ++i) {
        if (placements[i].delta < placements[i - 1].delta - 0.003)
            return true;
    }
    return false;
}

struct Event {
    double at; // seconds into the recording
    QString name;
    std::function<void()> run;
};

} // namespace

// Two tones with traceable gaps play for the system audio (on an output that
// every followed output hears) and the microphone, while the server's own
// clients record each output and the microphone beside the recorder (pacat on
// the PulseAudio daemon; on PipeWire its combine source with pw-record, since
// a pacat recording there follows the default output and loses audio at each
// move). During one recording the default output changes five times, another
// microphone is chosen and then the first again (two new streams, as when a
// microphone goes and comes back), and the process is held up for one second
// and for five; then five short recordings follow. Both sources
// are heard throughout (but for the microphone while the other is chosen), and the
// offset between them stays within 10 ms of where it began and is the same in
// each recording, once what the players and the server did is taken off: a
// player that falls behind moves its tone for every recorder, which those
// recordings show; so does a switch between outputs that stand apart (on
// PipeWire the combine sink's two outputs stand a graph block apart). A failed
// attempt is tried again (the note of each says how it failed); when the
// server's recordings themselves lost audio in every attempt (the server's
// glitch, which the test cannot tell from ours) the test is skipped.
TEST(AudioAlignmentServer, KeepsTheSourcesTogetherThroughSwitchesLossesAndHoldUps)
{
    if (!sharedConnectionFollowsDefaults())
        GTEST_SKIP() << frozenDefaultsReason;
    TemporaryModule first(QStringLiteral("module-null-sink"), {QStringLiteral("sink_name=first_out")},
                          {QStringLiteral("set-default-sink"), QStringLiteral("test_sink")});
    TemporaryModule second(QStringLiteral("module-null-sink"), {QStringLiteral("sink_name=second_out")});
    TemporaryModule both(QStringLiteral("module-combine-sink"),
                         {QStringLiteral("sink_name=traced_both"), QStringLiteral("slaves=first_out,second_out")});
    TemporaryModule micOut(QStringLiteral("module-null-sink"), {QStringLiteral("sink_name=traced_mic_out")});
    TemporaryModule silence(QStringLiteral("module-null-sink"), {QStringLiteral("sink_name=traced_silence")});

    constexpr int attempts = 3;
    QStringList serverLosses;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        SCOPED_TRACE(attempt);
        QTemporaryDir dir;
        // Each attempt begins on the first output, against whose reference
        // the offset's start is judged.
        setDefaultSink(QStringLiteral("first_out"));
        TonePlayer systemPlayer(QStringLiteral("traced_both"), TracedTone::make(systemTone, 100, systemSeed), 1000);
        TonePlayer micPlayer(QStringLiteral("traced_mic_out"), TracedTone::make(micTone, 100, micSeed), 1000);
        // Each output as the server played it: under load the combine sink may
        // let one output fall behind the other, and on PipeWire the two stand
        // a graph block apart; a recording of the followed output rightly
        // hears that. On PipeWire one recording takes all three, since how
        // they stand against each other is the very thing judged.
        std::optional<CombinedServerRecording> serverAll;
        std::optional<ServerRecording> serverSystem;
        std::optional<ServerRecording> serverSecond;
        std::optional<ServerRecording> serverMic;
        if (isPipeWire()) {
            serverAll.emplace(QStringList{QStringLiteral("first_out"), QStringLiteral("second_out"),
                                          QStringLiteral("traced_mic_out")},
                              dir.path());
            ASSERT_TRUE(serverAll->started()) << "PipeWire's combine source recorded the outputs";
        } else {
            serverSystem.emplace(QStringLiteral("first_out.monitor"), dir.filePath(QStringLiteral("system.raw")));
            serverSecond.emplace(QStringLiteral("second_out.monitor"), dir.filePath(QStringLiteral("second.raw")));
            serverMic.emplace(QStringLiteral("traced_mic_out.monitor"), dir.filePath(QStringLiteral("mic.raw")));
        }
        // Another, independent recording of the first output (on PipeWire it
        // follows the default output).
        ServerRecording serverSystemB(QStringLiteral("first_out.monitor"), dir.filePath(QStringLiteral("systemb.raw")));
        runFor(1000);

        AudioMixerRecorder recorder;
        const QString longPath = dir.filePath(QStringLiteral("long.mp3"));
        await(recorder.startRecording(longPath, tracedMic));
        const QString outputs[] = {QStringLiteral("second_out"), QStringLiteral("first_out")};
        std::vector<Event> events;
        for (int i = 0; i < 5; ++i)
            events.push_back({3.0 + 2.5 * i, QStringLiteral("the output switched"), [&, i] { setDefaultSink(outputs[i % 2]); }});
        // Another device is chosen, and the first one again: two new streams,
        // as when a microphone goes and comes back.
        events.push_back({16.0, QStringLiteral("another microphone"), [&] { recorder.updateSelectedMic(silentMic); }});
        events.push_back({18.0, QStringLiteral("the microphone back"), [&] { recorder.updateSelectedMic(tracedMic); }});
        events.push_back({22.0, QStringLiteral("held up for a second"), [] { holdUp(1); }});
        events.push_back({26.0, QStringLiteral("held up for five seconds"), [] { holdUp(5); }});
        for (const Event& event : events) {
            runFor(int((event.at - recorder.currentRecordingDuration()) * 1000));
            event.run();
        }
        runFor(int((36.0 - recorder.currentRecordingDuration()) * 1000));
        const AudioMixerRecorder::StopResult longResult = await(recorder.stopRecording());

        std::vector<QString> shortPaths;
        std::vector<double> shortTimers;
        for (int i = 0; i < 5; ++i) {
            shortPaths.push_back(dir.filePath(QStringLiteral("short%1.mp3").arg(i)));
            await(recorder.startRecording(shortPaths.back(), tracedMic));
            runFor(2500);
            shortTimers.push_back(recorder.currentRecordingDuration());
            await(recorder.stopRecording());
            runFor(300);
        }
        runFor(500);

        std::vector<std::vector<int16_t>> references;
        if (serverAll)
            references = serverAll->stop();
        else
            references = {serverSystem->stop(), serverSecond->stop(), serverMic->stop()};
        const std::vector<int16_t>& referenceSystem = references[0];
        const std::vector<int16_t>& referenceSecond = references[1];
        const std::vector<int16_t>& referenceMic = references[2];
        const std::vector<int16_t> referenceSystemB = serverSystemB.stop();
        const Tracks reference{TracedTone::trace(referenceSystem, systemTone, systemSeed),
                               TracedTone::trace(referenceMic, micTone, micSeed)};
        const std::vector<Placement> referenceSecondSystem = TracedTone::trace(referenceSecond, systemTone, systemSeed);
        ASSERT_GT(reference.system.size(), 150u) << "the server recorded the first output";
        ASSERT_GT(referenceSecondSystem.size(), 150u) << "the server recorded the second output";
        ASSERT_GT(reference.mic.size(), 150u) << "the server recorded the microphone";
        const std::map<long, double> referenceOffsets[] = {offsets(reference.system, reference.mic),
                                                           offsets(referenceSecondSystem, reference.mic)};
        // A quarter's offset less the server's, by the output that played it
        // as this recording heard it: of the two, the one nearer where the
        // recording began (the first output is followed first).
        auto ownOffset = [&](long block, double offset, std::optional<double> began) -> std::optional<double> {
            std::optional<double> own;
            for (const std::map<long, double>& outputOffsets : referenceOffsets) {
                const auto same = outputOffsets.find(block);
                if (same == outputOffsets.end())
                    continue;
                const double candidate = offset - same->second;
                if (!own || (began && std::abs(candidate - *began) < std::abs(*own - *began)))
                    own = candidate;
            }
            return own;
        };

        QStringList failures;
        // The long recording: both sources in every quarter second (the
        // microphone but while it was away), and their offset where it began.
        const std::vector<int16_t> longAudio = decode(longPath);
        const double seconds = double(longAudio.size() / 2) / 44100;
        if (std::abs(seconds - longResult.duration) > 0.01 || seconds < 35)
            failures.append(QStringLiteral("the long recording holds %1 s").arg(seconds));
        for (double from = 1.0; from + 0.25 <= seconds - 0.25; from += 0.25) {
            const bool micAway = from > 15.75 && from < 20.0;
            for (const double hz : {systemTone, micTone}) {
                if (hz == micTone && micAway)
                    continue;
                const double level = ToneDetector::amplitudeNear(longAudio, 2, 44100, hz, size_t(from * 44100),
                                                                 size_t(0.25 * 44100));
                if (level < 0.1)
                    failures.append(QStringLiteral("%1 missing at %2 s (%3)")
                                        .arg(hz == micTone ? QStringLiteral("the microphone") : QStringLiteral("the system audio"))
                                        .arg(from)
                                        .arg(level));
            }
        }
        const Tracks recorded = traceBoth(longAudio);
        printJumps("reference first_out", reference.system);
        printJumps("reference first_out B", TracedTone::trace(referenceSystemB, systemTone, systemSeed));
        printJumps("reference second_out", referenceSecondSystem);
        printJumps("reference microphone", reference.mic);
        printJumps("app system", recorded.system);
        printJumps("app microphone", recorded.mic);
        const std::map<long, double> recordedOffsets = offsets(recorded.system, recorded.mic);
        // Where the offset began: the middle of its quarters' in the first
        // seconds, before any event (the first output is followed then), so
        // that one quarter the tracing placed a little off does not move it.
        std::optional<double> start;
        {
            std::vector<double> early;
            for (const auto& [block, offset] : recordedOffsets) {
                const auto same = referenceOffsets[0].find(block);
                const auto placed = std::find_if(recorded.system.begin(), recorded.system.end(),
                                                 [block = block](const Placement& p) { return p.block == block; });
                if (same != referenceOffsets[0].end() && placed != recorded.system.end() && placed->at >= 1.0
                    && placed->at < 3.0)
                    early.push_back(offset - same->second);
            }
            if (!early.empty()) {
                std::nth_element(early.begin(), early.begin() + long(early.size() / 2), early.end());
                start = early[early.size() / 2];
            }
        }
        // Off by more than the tolerance at two quarters in a row: one alone
        // may be a gap the tracing took for another.
        bool wasOff = false;
        double offAt = 0;
        double offBy = 0;
        double furthest = 0;
        for (const auto& [block, offset] : recordedOffsets) {
            // What the players and the server moved, taken off.
            const std::optional<double> ownOrNothing = start ? ownOffset(block, offset, start) : std::nullopt;
            if (!ownOrNothing)
                continue;
            const double own = *ownOrNothing;
            furthest = std::max(furthest, std::abs(own - *start));
            double when = 0;
            for (const Placement& p : recorded.system) {
                if (p.block == block)
                    when = p.at;
            }
            if (std::abs(own - *start) <= tolerance) {
                wasOff = false;
                continue;
            }
            if (wasOff)
                failures.append(QStringLiteral("the sources are %1 ms and %2 ms further apart at %3 s and %4 s")
                                    .arg(offBy * 1000, 0, 'f', 1)
                                    .arg((own - *start) * 1000, 0, 'f', 1)
                                    .arg(offAt, 0, 'f', 2)
                                    .arg(when, 0, 'f', 2));
            wasOff = true;
            offAt = when;
            offBy = own - *start;
        }
        if (!start)
            failures.append(QStringLiteral("the long recording could not be traced"));
        std::printf("[alignment] attempt %d: the offset moved by at most %.1f ms over %zu quarters\n", attempt,
                    furthest * 1000, recordedOffsets.size());

        // Each short recording: whole, as long as the timer says, and the
        // sources as far apart as in the long one.
        for (size_t i = 0; i < shortPaths.size(); ++i) {
            const std::vector<int16_t> audio = decode(shortPaths[i]);
            const double length = double(audio.size() / 2) / 44100;
            if (std::abs(length - shortTimers[i]) > 0.05)
                failures.append(QStringLiteral("recording %1 holds %2 s of %3 s").arg(i + 1).arg(length).arg(shortTimers[i]));
            const Tracks tracks = traceBoth(audio);
            std::vector<double> own;
            for (const auto& [block, offset] : offsets(tracks.system, tracks.mic)) {
                if (const std::optional<double> ownOffsetThere = ownOffset(block, offset, start))
                    own.push_back(*ownOffsetThere);
            }
            if (own.empty()) {
                failures.append(QStringLiteral("recording %1 could not be traced").arg(i + 1));
                continue;
            }
            std::nth_element(own.begin(), own.begin() + long(own.size() / 2), own.end());
            const double median = own[own.size() / 2];
            std::printf("[alignment] recording %zu: %+.1f ms\n", i + 1, start ? (median - *start) * 1000 : 0.0);
            if (start && std::abs(median - *start) > tolerance)
                failures.append(QStringLiteral("in recording %1 the sources are %2 ms further apart")
                                    .arg(i + 1)
                                    .arg((median - *start) * 1000, 0, 'f', 1));
        }

        if (failures.isEmpty())
            return;
        if (lostAudio(reference.system) || lostAudio(referenceSecondSystem) || lostAudio(reference.mic)) {
            serverLosses.append(failures.first());
            if (attempt < attempts)
                continue;
            GTEST_SKIP() << "the sound server itself lost audio in every attempt: "
                         << serverLosses.join(QStringLiteral("; ")).toStdString();
        }
        // A busy machine can move a server's reports for a stream for a
        // while (its latency renegotiated): what fails must fail again.
        std::printf("[alignment] attempt %d failed: %s\n", attempt, qPrintable(failures.first()));
        if (attempt < attempts)
            continue;
        ADD_FAILURE() << failures.mid(0, 12).join(QStringLiteral("\n")).toStdString();
        break;
    }
}
