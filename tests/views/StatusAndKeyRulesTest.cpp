/*
 * Checks two rule sets with tables. The first decides which status messages count as problems, and
 * from that verdict the symbol and tint each one gets. The second decides when the Space key
 * toggles playback and when it passes on. Each row is checked on its own, and a failing row
 * reports its message or name.
 */
#include "views/logic/SpaceKeyRules.h"
#include "views/logic/StatusMessageRules.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(StatusMessageRules, WarnsForFailuresAndRequestsAnywhereInTheText)
{
    struct Case {
        const char* message;
        bool problem;
    } cases[] = {
        {"Merge failed: the file is gone", true},
        {"Transcription failed: Whisper model not found", true},
        {"Please enable at least one source (Mic or System Audio) to record.", true},
        {"Please transcribe the recording first.", true},
        {"ERROR while saving", true},
        {"Cannot open the file", true},
        {"Could not save the library: Permission denied", true},
        // A recording cut short, or one that lost a source, is no success.
        {"Recording stopped: The sound server went away.", true},
        {"Microphone disconnected — recording system audio only", true},
        {"System audio output removed — recording the microphone only", true},
        // A quoted title counts as much as the fixed wording.
        {"Exported 'Known errors review.mp3' to Downloads!", true},
        {"Exported 'Failure modes.mp3' to Downloads!", true},
        {"Transcription finished!", false},
        {"Executive recap ready!", false},
        {"Recap copied to clipboard!", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The literals are UTF-8, including the em dash rows, so they are decoded with fromUtf8 to
        // reach the rules unchanged.
        const QString message = QString::fromUtf8(c.message);
        EXPECT_EQ(StatusMessageRules::isProblem(message), c.problem) << c.message;
        // Symbol and tint follow the same verdict: a problem gets the exclamation symbol in
        // orange, anything else the checkmark in green. The empty message counts as no problem.
        EXPECT_EQ(StatusMessageRules::symbol(message),
                  c.problem ? "exclamationmark.circle.fill" : "checkmark.circle.fill");
        EXPECT_EQ(StatusMessageRules::symbolTint(message).role, c.problem ? ColorRole::orange : ColorRole::green);
    }
}

TEST(SpaceKeyRules, TogglesOnlyWhenIdleWithASelectionAndNobodyTyping)
{
    using SpaceKeyRules::Action;
    // This is the single baseline input that toggles. Every row below changes exactly one field of
    // it, so a row that passes on shows that this field alone is enough to block the toggle.
    const SpaceKeyRules::Input toggles{true, false, false, false, true, RecorderState::idle};
    EXPECT_EQ(SpaceKeyRules::decide(toggles), Action::togglePlayback);

    struct Case {
        const char* name;
        void (*change)(SpaceKeyRules::Input&);
    } passes[] = {
        {"another key", [](SpaceKeyRules::Input& in) { in.isSpace = false; }},
        {"search focused", [](SpaceKeyRules::Input& in) { in.isSearchFocused = true; }},
        {"renaming", [](SpaceKeyRules::Input& in) { in.isRenamingActive = true; }},
        {"a text field has focus", [](SpaceKeyRules::Input& in) { in.textInputHasFocus = true; }},
        {"a control reached by Tab has focus", [](SpaceKeyRules::Input& in) { in.controlHasFocus = true; }},
        {"a dialog or the settings window has the keyboard", [](SpaceKeyRules::Input& in) { in.outsideMainWindow = true; }},
        {"nothing selected", [](SpaceKeyRules::Input& in) { in.hasSelection = false; }},
        {"starting", [](SpaceKeyRules::Input& in) { in.recorderState = RecorderState::starting; }},
        {"recording", [](SpaceKeyRules::Input& in) { in.recorderState = RecorderState::recording; }},
        {"paused", [](SpaceKeyRules::Input& in) { in.recorderState = RecorderState::paused; }},
        {"stopping", [](SpaceKeyRules::Input& in) { in.recorderState = RecorderState::stopping; }},
    };
    for (const auto& c : passes) {
        // A fresh copy of the baseline for each row keeps one row's change from leaking into the
        // next.
        SpaceKeyRules::Input input = toggles;
        c.change(input);
        // This covers every non-idle recorder state as well as each blocking flag, so idle is the
        // only state that lets Space through.
        EXPECT_EQ(SpaceKeyRules::decide(input), Action::passOn) << c.name;
    }
}
