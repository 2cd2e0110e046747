/*
 * Derives the transport bar from the recorder state, the selection and playback. An idle recorder
 * gets the playback face and every other state the recording face. recordAction decides a press
 * from the state at that moment, and the speed menu comes from a fixed table and a C formatting
 * call.
 */
#include "views/logic/TransportRules.h"

#include <cstdio>

namespace TransportRules {

Layout layout(const Input& input)
{
    Layout result;
    const bool idle = input.recorderState == RecorderState::idle;
    if (idle) {
        result.face = Face::playback;
        result.showsSpeedMenu = input.hasSelection;
        result.showsExport = input.hasSelection;
        // Without a selection the three playback buttons are hidden and disabled; the record
        // button is shown whatever is selected.
        const bool playable = input.hasSelection;
        // Play waits for the file; a play asked for meanwhile can be taken back.
        const bool playEnabled = playable && (!input.isOpening || input.isPlaying);
        result.skipBack = {playable, playable, QStringLiteral("gobackward.15"), QStringLiteral("Skip 15 seconds backward")};
        // Example: a selection that is opening and not playing gives a visible but disabled Play;
        // one that is opening and playing gives an enabled Pause.
        result.playPause = {playable, playEnabled,
                            input.isPlaying ? QStringLiteral("pause.circle.fill") : QStringLiteral("play.circle.fill"),
                            input.isPlaying ? QStringLiteral("Pause") : QStringLiteral("Play")};
        result.skipForward = {playable, playable, QStringLiteral("goforward.15"), QStringLiteral("Skip 15 seconds forward")};
        result.record = {true, true, QString(), QStringLiteral("Start Recording")};
        return result;
    }

    result.face = Face::recording;
    // Settled means actually recording or paused; while starting or stopping, the three buttons
    // stay visible but disabled.
    const bool settled = input.recorderState == RecorderState::recording || input.recorderState == RecorderState::paused;
    const bool paused = input.recorderState == RecorderState::paused;
    result.pauseResume = {true, settled, paused ? QStringLiteral("play.circle.fill") : QStringLiteral("pause.circle.fill"),
                          paused ? QStringLiteral("Resume Recording") : QStringLiteral("Pause Recording")};
    result.stop = {true, settled, QString(), QStringLiteral("Stop and Save Recording")};
    result.done = {true, settled, QString(), QString()};
    // Only stopping shows the spinner; starting shows disabled buttons without it.
    result.stopShowsSpinner = input.recorderState == RecorderState::stopping;
    return result;
}

RecordAction recordAction(RecorderState state)
{
    // Starting and stopping break out of the switch and yield none, so a press mid-transition does
    // nothing.
    switch (state) {
    case RecorderState::idle:
        return RecordAction::start;
    case RecorderState::recording:
    case RecorderState::paused:
        return RecordAction::stop;
    case RecorderState::starting:
    case RecorderState::stopping:
        break;
    }
    return RecordAction::none;
}

const QList<SpeedRow>& speedRows()
{
    // Built once, on the first call, and returned by reference; the list order is the menu order.
    static const QList<SpeedRow> rows{
        {QStringLiteral("0.75×"), 0.75f},
        {QStringLiteral("1.0× (Normal)"), 1.0f},
        {QStringLiteral("1.25×"), 1.25f},
        {QStringLiteral("1.5×"), 1.5f},
        {QStringLiteral("2.0×"), 2.0f},
    };
    return rows;
}

QString speedLabel(float rate)
{
    // The C library rounds a tie to even; QString::asprintf would round it up.
    char digits[32];
    // Two significant digits: 0.75 gives 0.75, 1.5 gives 1.5 and 2.0 gives 2.
    std::snprintf(digits, sizeof digits, "%.2g", static_cast<double>(rate));
    // Appends the multiplication sign, so 2.0 reads 2×.
    return QString::fromLatin1(digits) + QChar(0x00D7);
}

} // namespace TransportRules
