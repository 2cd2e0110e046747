// The app selecting what its own work made (a recording stopped from the tray,
// a merge or a cut that ended) while the user types: every letter lands in
// the field it was typed in, a half-typed title is not saved, and a typed
// space is a space.

#include "support/QtPrinters.h"
#include "WindowFixture.h"

#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/MergeSession.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/TrimSession.h"
#include "views/sidebar/InlineRenameField.h"
#include "views/sidebar/SearchBox.h"
#include "views/sidebar/SidebarView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cctype>
#include <optional>
#include <ostream>

namespace {

enum class Work { stopFromTray, mergeEnds, cutEnds };
enum class Field { search, rename };

struct Case {
    const char* name;
    Work work;
    Field field;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

class TypingAcrossAppWork : public WindowFixture, public ::testing::WithParamInterface<Case> {
protected:
    // Keys as a keyboard sends them: each to whatever holds the keyboard then.
    void type(const QString& text)
    {
        for (const QChar letter : text) {
            QWidget* target = QApplication::focusWidget();
            QTest::keyClick(target ? target : m_window.get(), letter.toLatin1());
        }
    }

    std::optional<RecordingItem> stored(const QUuid& id) const { return m_vm->library().item(id); }

    // The app's work, begun before the user starts typing.
    void begin(Work work)
    {
        switch (work) {
        case Work::stopFromTray:
            startRecording();
            break;
        case Work::mergeEnds:
            m_vm->merge().startMergeMode(m_standup);
            m_vm->merge().toggleMergeSelection(m_budget);
            m_vm->merge().executeMerge();
            break;
        case Work::cutEnds:
            m_vm->trim().startTrimming(m_budget);
            m_vm->trim().setTrimStartTime(5);
            m_vm->trim().executeTrim(false);
            break;
        }
        settle();
    }

    // The work ends while the user types; true once its result is selected.
    bool finish(Work work)
    {
        switch (work) {
        case Work::stopFromTray:
            // What the tray's Stop Recording does.
            m_recorder->writeCaptureFile(4096);
            m_vm->recorder().stopRecording();
            m_recorder->stops.resolveLast({3.0, {}});
            break;
        case Work::mergeEnds:
            m_merger->writeAndFinish(0, 60);
            break;
        case Work::cutEnds:
            m_trimmer->writeAndFinish(0, 25);
            return waitFor([&] {
                const auto& selected = m_vm->library().selectedRecording();
                return selected && selected->id == m_budget.id && selected->duration == 25;
            });
        }
        return waitFor([&] {
            const auto& recordings = m_vm->library().recordings();
            const auto& selected = m_vm->library().selectedRecording();
            return recordings.size() == 3 && selected && selected->id == recordings.first().id;
        });
    }

    RecordingItem m_standup;
    RecordingItem m_budget;
};

} // namespace

TEST_P(TypingAcrossAppWork, EveryLetterStaysWhereItWasTyped)
{
    const Case& c = GetParam();
    m_standup = makeRecording(QStringLiteral("Standup"), 5);
    m_budget = makeRecording(QStringLiteral("Q3 numbers"), 20);
    seedLibrary({m_standup, m_budget});
    makeWindow();
    settle();
    begin(c.work);

    if (c.field == Field::search) {
        QLineEdit* search = sidebar().searchBox()->field();
        ASSERT_TRUE(clickIntoSearch());
        type(QStringLiteral("Al"));
        ASSERT_TRUE(finish(c.work));
        settle();
        type(QStringLiteral("ph a"));
        settle();
        EXPECT_EQ(search->text(), QStringLiteral("Alph a"));
        EXPECT_EQ(m_vm->library().searchText(), QStringLiteral("Alph a"));
        EXPECT_TRUE(search->hasFocus());
    } else {
        // The recording to rename chosen with the keys, then F2.
        m_vm->library().setSelectedRecording(m_budget);
        settle();
        pressKey(Qt::Key_F2);
        ASSERT_TRUE(waitFor([&] {
            InlineRenameField* field = renameField(m_budget);
            return field && field->hasFocus() && field->isReady();
        }));
        type(QStringLiteral("Budget "));
        ASSERT_TRUE(finish(c.work));
        settle();
        EXPECT_EQ(stored(m_budget.id)->title, QStringLiteral("Q3 numbers")) << "nothing saved before Return";
        type(QStringLiteral("review"));
        pressKey(Qt::Key_Return);
        settle();
        EXPECT_EQ(stored(m_budget.id)->title, QStringLiteral("Budget review"));
        EXPECT_FALSE(isEditing(m_budget));
    }
    EXPECT_FALSE(m_player->isPlaying()) << "a typed space is a space";
}

// A merge keeps the rows in merge mode, where no title is renamed.
INSTANTIATE_TEST_SUITE_P(
    Typing, TypingAcrossAppWork,
    ::testing::Values(Case{"search across a stop from the tray", Work::stopFromTray, Field::search},
                      Case{"title across a stop from the tray", Work::stopFromTray, Field::rename},
                      Case{"search across the end of a merge", Work::mergeEnds, Field::search},
                      Case{"search across the end of a cut", Work::cutEnds, Field::search},
                      Case{"title across the end of a cut", Work::cutEnds, Field::rename}),
    [](const ::testing::TestParamInfo<Case>& param) {
        std::string name = param.param.name;
        for (char& letter : name)
            if (!std::isalnum(static_cast<unsigned char>(letter)))
                letter = '_';
        return name;
    });

namespace {

using TypingInAnotherWindow = WindowFixture;

} // namespace

// The recording's own rename field stays open while another window of ours
// has the keyboard; a stop from the tray then saves the typed name and closes
// the field, and the keyboard stays in the window the user types in.
TEST_F(TypingInAnotherWindow, AStopFromTheTrayLeavesTheKeyboardWhereTheUserTypes)
{
    seedLibrary({makeRecording(QStringLiteral("Standup"), 5)});
    makeWindow();
    startRecording();
    settle();
    doubleClickActive();
    ASSERT_TRUE(waitFor([&] {
        InlineRenameField* field = activeRenameField();
        return field && field->hasFocus() && field->isReady();
    }));
    QTest::keyClicks(activeRenameField(), QStringLiteral("Weekly"));

    // A window with a field, as the settings window or a dialog of ours.
    QWidget other;
    auto* field = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    field->setFocus(Qt::MouseFocusReason);
    const auto type = [](const QString& text) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_TRUE(target);
        QTest::keyClicks(target, text);
    };
    type(QStringLiteral("ab"));

    m_recorder->writeCaptureFile(4096);
    m_vm->recorder().stopRecording();
    m_recorder->stops.resolveLast({3.0, {}});
    ASSERT_TRUE(waitFor([&] { return m_vm->library().recordings().size() == 2; }));
    settle();
    type(QStringLiteral("cd"));

    EXPECT_EQ(field->text(), QStringLiteral("abcd"));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(m_vm->library().recordings().first().title, QStringLiteral("Weekly"));
}
