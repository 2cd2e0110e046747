/*
 * Checks the transport bar's rules as plain functions, with no widgets. layout() turns a recorder
 * state plus the selection, playing and opening flags into a Layout that holds a face and one
 * Button per control. recordAction() chooses what the record button does in each state.
 * speedLabel() and speedRows() give the speed menu's texts. Each test walks a table of cases, so a
 * changed rule shows up as a failing row.
 */
#include "views/logic/TransportRules.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace TransportRules;

TEST(TransportRules, IdleShowsPlaybackControlsOnlyWithASelection)
{
    // In idle the selection alone decides whether the playback controls are shown. isPlaying swaps
    // the play symbol for pause. isOpening disables play unless a play is already pending, which
    // is why the row with both flags true stays enabled.
    struct Case {
        bool hasSelection;
        bool isPlaying;
        bool isOpening;
        const char* playSymbol;
        const char* playTooltip;
        bool playEnabled;
    } cases[] = {
        {false, false, false, "play.circle.fill", "Play", false},
        {true, false, false, "play.circle.fill", "Play", true},
        {true, true, false, "pause.circle.fill", "Pause", true},
        // Play waits for the file; a play asked for meanwhile can be taken back.
        {true, false, true, "play.circle.fill", "Play", false},
        {true, true, true, "pause.circle.fill", "Pause", true},
    };
    for (const auto& c : cases) {
        // The braced argument lists the state, then the selection, playing and opening flags, in
        // that order.
        const Layout bar = layout({RecorderState::idle, c.hasSelection, c.isPlaying, c.isOpening});
        EXPECT_EQ(bar.playPause.enabled, c.playEnabled);
        EXPECT_EQ(bar.face, Face::playback);
        EXPECT_EQ(bar.showsSpeedMenu, c.hasSelection);
        EXPECT_EQ(bar.showsExport, c.hasSelection);
        EXPECT_EQ(bar.skipBack.visible, c.hasSelection);
        EXPECT_EQ(bar.playPause.visible, c.hasSelection);
        EXPECT_EQ(bar.skipForward.visible, c.hasSelection);
        // Symbols and tooltips are checked only when the controls are shown, since hidden buttons
        // are not held to any text.
        if (c.hasSelection) {
            EXPECT_EQ(bar.playPause.symbol, c.playSymbol);
            EXPECT_EQ(bar.playPause.tooltip, c.playTooltip);
            EXPECT_EQ(bar.skipBack.tooltip, "Skip 15 seconds backward");
            EXPECT_EQ(bar.skipForward.tooltip, "Skip 15 seconds forward");
        }
        // Record stays visible and enabled in idle whatever the selection, and it has no symbol.
        EXPECT_EQ(bar.record, (Button{true, true, QString(), "Start Recording"}));
        EXPECT_FALSE(bar.pauseResume.visible);
        EXPECT_FALSE(bar.stop.visible);
        EXPECT_FALSE(bar.done.visible);
    }
}

TEST(TransportRules, RecordingFaceDisablesItsButtonsWhileStartingOrStopping)
{
    // Starting and stopping disable pause, stop and done together. Only stopping puts a spinner on
    // stop, and only paused turns pause into the resume symbol.
    struct Case {
        RecorderState state;
        bool enabled;
        const char* pauseSymbol;
        const char* pauseTooltip;
        bool spinner;
    } cases[] = {
        {RecorderState::starting, false, "pause.circle.fill", "Pause Recording", false},
        {RecorderState::recording, true, "pause.circle.fill", "Pause Recording", false},
        {RecorderState::paused, true, "play.circle.fill", "Resume Recording", false},
        {RecorderState::stopping, false, "pause.circle.fill", "Pause Recording", true},
    };
    for (const auto& c : cases) {
        // Both selection values are tried to show that the recording face ignores the selection.
        for (bool hasSelection : {false, true}) {
            const Layout bar = layout({c.state, hasSelection, false});
            EXPECT_EQ(bar.face, Face::recording);
            EXPECT_FALSE(bar.showsSpeedMenu);
            EXPECT_FALSE(bar.showsExport);
            EXPECT_FALSE(bar.record.visible);
            EXPECT_FALSE(bar.playPause.visible);
            EXPECT_EQ(bar.pauseResume, (Button{true, c.enabled, c.pauseSymbol, c.pauseTooltip}));
            EXPECT_EQ(bar.stop, (Button{true, c.enabled, QString(), "Stop and Save Recording"}));
            EXPECT_EQ(bar.done, (Button{true, c.enabled, QString(), QString()}));
            EXPECT_EQ(bar.stopShowsSpinner, c.spinner);
        }
    }
}

TEST(TransportRules, RecordButtonDispatchesOnTheStateWhenPressed)
{
    // A press only starts from idle and stops from recording or paused. In the two passing states,
    // starting and stopping, a press does nothing.
    EXPECT_EQ(recordAction(RecorderState::idle), RecordAction::start);
    EXPECT_EQ(recordAction(RecorderState::recording), RecordAction::stop);
    EXPECT_EQ(recordAction(RecorderState::paused), RecordAction::stop);
    EXPECT_EQ(recordAction(RecorderState::starting), RecordAction::none);
    EXPECT_EQ(recordAction(RecorderState::stopping), RecordAction::none);
}

TEST(TransportRules, SpeedLabelUsesTwoSignificantDigitsWhileRowsKeepTheirTexts)
{
    struct Case {
        float rate;
        const char* label;
    } cases[] = {
        {1.0f, "1×"}, {0.75f, "0.75×"}, {1.25f, "1.2×"}, {1.5f, "1.5×"}, {2.0f, "2×"},
    };
    // The label keeps two significant digits, so 1.25 reads 1.2× and 1.0 reads 1×.
    for (const auto& c : cases)
        EXPECT_EQ(speedLabel(c.rate), QString::fromUtf8(c.label)) << c.rate;

    // The rows keep their own fixed texts, such as "1.0× (Normal)" and "1.25×", and are compared
    // in order so that each text stays paired with its rate.
    QStringList texts;
    QList<float> rates;
    for (const auto& row : speedRows()) {
        texts << row.text;
        rates << row.rate;
    }
    EXPECT_EQ(texts, (QStringList{"0.75×", "1.0× (Normal)", "1.25×", "1.5×", "2.0×"}));
    EXPECT_EQ(rates, (QList<float>{0.75f, 1.0f, 1.25f, 1.5f, 2.0f}));
}
