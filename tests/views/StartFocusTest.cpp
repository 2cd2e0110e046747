// Where the keyboard is when the window starts: on the recordings once the
// library is read, or in the search field while an empty library leaves it
// there; never nowhere, whichever comes first of the window coming to the
// front and the library being read.
#include "support/QtPrinters.h"
#include "KeyboardWalk.h"
#include "WindowFixture.h"

#include "viewmodels/LibraryViewModel.h"
#include "views/sidebar/SearchBox.h"
#include "views/sidebar/SidebarView.h"

#include <QLineEdit>

#include <condition_variable>
#include <mutex>

namespace {

// Holds the library's load on its thread until let go.
class LoadGate {
public:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_opened.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// Calls back for every widget that gains the keyboard while it lives.
class FocusWatch : public QObject {
public:
    explicit FocusWatch(std::function<void(QWidget*)> gained)
        : m_gained(std::move(gained))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType())
            m_gained(static_cast<QWidget*>(watched));
        return false;
    }

private:
    std::function<void(QWidget*)> m_gained;
};

class StartFocus : public WindowFixture {
protected:
    void TearDown() override
    {
        m_gate.open();
        m_other.reset();
        WindowFixture::TearDown();
    }

    // The view model with its load held, and the window built but not shown.
    void prepare()
    {
        m_awaitLibrary = false;
        m_beforeLibraryLoad = [this] { m_gate.wait(); };
        makeViewModel();
        m_window = std::make_unique<MainWindow>(*m_vm);
        m_windowFocus->setMainWindow(m_window.get());
    }

    // The load let go, and its result delivered now.
    void read()
    {
        m_gate.open();
        ASSERT_TRUE(m_vm->library().awaitLibrary(std::chrono::seconds(10)));
    }

    // Another window of the app in front: the main window is shown behind i
    void otherInFront()
    {
        if (!m_other) {
            m_other = std::make_unique<QWidget>();
            m_other->setObjectName(QStringLiteral("otherWindow"));
            m_other->show();
        }
        QApplication::setActiveWindow(m_other.get());
    }

    void toFront() { QApplication::setActiveWindow(m_window.get()); }

    QWidget* list() const { return sidebar().list(); }
    QWidget* search() const { return sidebar().searchBox()->field(); }

    LoadGate m_gate;
    std::unique_ptr<QWidget> m_other;
};

} // namespace

TEST_F(StartFocus, TheKeyboardStartsOnTheRecordingsWhateverComesFirst)
{
    using Step = std::function<void()>;
    struct Case {
        const char* name;
        Step start;
    };
    const Case cases[] = {
        {"read before the window shows",
         [this] {
             read();
             m_window->show();
             toFront();
         }},
        {"read while the window is behind another, then brought to the front",
         [this] {
             m_window->show();
             pump(20);
             otherInFront();
             pump(80);
             read();
             pump(20);
             toFront();
         }},
        {"in front before the library is read",
         [this] {
             m_window->show();
             toFront();
             pump(80);
             read();
         }},
        {"in front in the same turn as the library is read",
         [this] {
             m_window->show();
             read();
             toFront();
         }},
        {"in front in the same turn as the library is read, after the search field took the keyboard",
         [this] {
             m_window->show();
             pump(20);
             otherInFront();
             pump(80);
             read();
             toFront();
         }},
        {"sent behind and brought back before the library is read",
         [this] {
             m_window->show();
             toFront();
             pump(20);
             otherInFront();
             pump(20);
             toFront();
             read();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_window.reset();
        m_vm.reset();
        m_gate.close();
        seedLibrary({makeRecording("Standup", 5), makeRecording("Planning", 20)});
        prepare();
        c.start();
        ASSERT_TRUE(waitFor([&] { return m_vm->library().isLibraryLoaded(); }));
        pump(150);
        EXPECT_TRUE(m_window->isActiveWindow());
        EXPECT_EQ(focused(), list()) << "the keyboard is on " << KeyboardWalk::describe(focused()).toStdString();
        EXPECT_FALSE(m_vm->library().isSearchFocused());
        // Down steps through the recordings from there.
        pressKey(Qt::Key_Down);
        ASSERT_TRUE(m_vm->library().selectedRecording());
        EXPECT_EQ(m_vm->library().selectedRecording()->title, QStringLiteral("Planning"));
    }
}

// With nothing to select, the search field keeps the keyboard it took.
TEST_F(StartFocus, AnEmptyLibraryLeavesTheKeyboardInTheSearchField)
{
    seedLibrary({});
    prepare();
    m_window->show();
    toFront();
    pump(80);
    read();
    pump(150);
    EXPECT_EQ(focused(), search()) << "the keyboard is on " << KeyboardWalk::describe(focused()).toStdString();
    EXPECT_TRUE(m_vm->library().isSearchFocused());
}

// The keyboard lands on its start place in one step: the window's first
// control, which Qt would pick as the window comes to the front, never has
// it on the way, nor does the search field when the library read meanwhile
// has recordings, so a screen reader announces only where it lands.
TEST_F(StartFocus, TheKeyboardLandsOnItsStartPlaceInOneStep)
{
    const QList<RecordingItem> recordings{makeRecording("Standup", 5), makeRecording("Planning", 20)};
    using Step = std::function<void()>;
    const Step shownInFront = [this] {
        m_gate.open();
        m_window->show();
    };
    // Shown behind another window long enough for the search field to take
    // the keyboard, then brought to the front as the library is read.
    const Step shownBehind = [this] {
        m_window->show();
        pump(20);
        otherInFront();
        pump(80);
        m_gate.open();
    };
    struct Case {
        const char* name;
        QList<RecordingItem> library;
        Step show; // the front comes after it
        bool listLands; // else the search field
    };
    const Case cases[] = {
        {"recordings", recordings, shownInFront, true},
        {"an empty library", {}, shownInFront, false},
        {"recordings, the window behind another until they are read", recordings, shownBehind, true},
        {"an empty library, the window behind another until it is read", {}, shownBehind, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_window.reset();
        m_vm.reset();
        m_gate.close();
        seedLibrary(c.library);
        prepare();
        c.show();
        QStringList gained;
        FocusWatch watch([&](QWidget* widget) {
            if (widget->window() == m_window.get())
                gained.append(KeyboardWalk::describe(widget));
        });
        toFront();
        ASSERT_TRUE(waitFor([&] { return m_vm->library().isLibraryLoaded(); }));
        pump(150);
        QWidget* place = c.listLands ? list() : search();
        EXPECT_EQ(focused(), place) << "the keyboard is on " << KeyboardWalk::describe(focused()).toStdString();
        EXPECT_EQ(gained, QStringList{KeyboardWalk::describe(place)});
    }
}
