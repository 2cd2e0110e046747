// Who chose the selection decides whether the keyboard leaves the fields: the
// user picking a recording is done typing, so Space plays; the app selecting
// what its own work just made (a stop from the tray, a merge or a cut that
// ended) leaves the user typing where they are.

#include "support/QtPrinters.h"
#include "ViewModelFixture.h"

#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/MergeSession.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/TrimSession.h"

#include <functional>

namespace {

class SelectionBy : public ViewModelFixture {
protected:
    void SetUp() override
    {
        ViewModelFixture::SetUp();
        m_standup = makeRecording(QStringLiteral("Standup"), 5);
        m_budget = makeRecording(QStringLiteral("Budget"), 20);
        seedLibrary({m_standup, m_budget});
        makeViewModel();
        settle();
    }

    // The user puts the keyboard into the search field; true when the
    // selection then changed to what `done` says while the field kept it,
    // with the new recording's file loaded.
    struct Outcome {
        bool selected = false;
        bool searchKeptFocus = false;
        bool keyboardReleased = false;
        bool loaded = false;
    };
    Outcome across(const std::function<void()>& work, const std::function<bool()>& done)
    {
        m_vm->library().setIsSearchFocused(true);
        settle();
        const int releases = m_focus->releases;
        work();
        Outcome outcome;
        outcome.selected = waitFor(done);
        settle();
        outcome.searchKeptFocus = m_vm->library().isSearchFocused();
        outcome.keyboardReleased = m_focus->releases != releases;
        const auto& selected = m_vm->library().selectedRecording();
        outcome.loaded = selected && m_player->currentLoadedURL() == m_storage->fileURL(*selected);
        return outcome;
    }

    bool newestIsSelected(qsizetype count) const
    {
        const auto& recordings = m_vm->library().recordings();
        const auto& selected = m_vm->library().selectedRecording();
        return recordings.size() == count && selected && selected->id == recordings.first().id;
    }

    RecordingItem m_standup;
    RecordingItem m_budget;
};

} // namespace

TEST_F(SelectionBy, TheAppsOwnSelectionLeavesTheKeyboardTheUsersReleasesIt)
{
    const struct Case {
        const char* name;
        std::function<void()> before; // with the keyboard still free
        std::function<void()> work;
        std::function<bool()> done;
        bool usersChoice;
    } cases[] = {
        {"a stop from the tray", [&] { startRecording(); }, [&] {
             m_recorder->writeCaptureFile(4096);
             m_vm->recorder().stopRecording();
             m_recorder->stops.resolveLast({3.0, {}});
         },
         [&] { return newestIsSelected(3); }, false},
        {"a merge that ends",
         [&] {
             m_vm->merge().startMergeMode(m_standup);
             m_vm->merge().toggleMergeSelection(m_budget);
             m_vm->merge().executeMerge();
         },
         [&] { m_merger->writeAndFinish(0, 60); }, [&] { return newestIsSelected(4); }, false},
        {"a cut in place that ends",
         [&] {
             m_vm->trim().startTrimming(m_budget);
             m_vm->trim().setTrimStartTime(5);
             m_vm->trim().executeTrim(false);
             // The user goes back to the other recording meanwhile.
             m_vm->library().selectRecording(m_standup);
         },
         [&] { m_trimmer->writeAndFinish(0, 25); },
         [&] {
             const auto& selected = m_vm->library().selectedRecording();
             return selected && selected->id == m_budget.id && selected->duration == 25;
         },
         false},
        {"a cut saved as new that ends",
         [&] {
             m_vm->trim().startTrimming(m_standup);
             m_vm->trim().setTrimStartTime(5);
             m_vm->trim().executeTrim(true);
         },
         [&] { m_trimmer->writeAndFinish(1, 25); }, [&] { return newestIsSelected(5); }, false},
        {"the user picks a recording", [] {}, [&] { m_vm->library().selectRecording(m_budget); },
         [&] { return m_vm->library().selectedRecording()->id == m_budget.id; }, true},
        {"the user opens a recording to trim", [] {}, [&] { m_vm->trim().startTrimming(m_standup); },
         [&] { return m_vm->library().selectedRecording()->id == m_standup.id; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        settle();
        const Outcome outcome = across(c.work, c.done);
        EXPECT_TRUE(outcome.selected);
        EXPECT_TRUE(outcome.loaded);
        EXPECT_EQ(outcome.searchKeptFocus, !c.usersChoice);
        EXPECT_EQ(outcome.keyboardReleased, c.usersChoice);
        if (m_vm->trim().isTrimmingActive())
            m_vm->trim().cancelTrimming();
    }
}
