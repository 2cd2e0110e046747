/*
 * Drives the main window the way a user would, for the widget tests. Setup turns animations off
 * and styles the application once per process, makeWindow builds a MainWindow over the fixture's
 * view model, and makeFocusService supplies a WindowFocus that is then told which window it
 * serves. The row helpers find a recording's row through the sidebar's rowOf and click at a point
 * inside one of that row's painted parts. Keys go to whichever widget holds the keyboard, or to
 * the window when none does. Every helper that reaches the sidebar or the transport bar
 * dereferences m_window, so makeWindow or remakeWindow must run first.
 */
#include "WindowFixture.h"

#include "views/logic/ActiveRowRules.h"
#include "views/logic/RecordingListModel.h"
#include "views/sidebar/SearchBox.h"
#include "views/sidebar/SidebarView.h"
#include "views/style/Style.h"
#include "views/transport/TransportControlsView.h"

#include <QApplication>
#include <QMenu>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

void WindowFixture::SetUp()
{
    // Set before the base SetUp runs; the process environment keeps it for every later test in the
    // run.
    qputenv("NIMBREL_NO_ANIMATIONS", "1");
    ViewModelFixture::SetUp();
    // The static flag lasts for the whole test process, so the style is applied to qApp once, by
    // whichever test sets up first.
    static bool styled = false;
    if (!styled) {
        Style::apply(*qApp);
        styled = true;
    }
}

void WindowFixture::TearDown()
{
    // The window goes first, while the view model it was built over still exists.
    m_window.reset();
    ViewModelFixture::TearDown();
}

MainWindow& WindowFixture::makeWindow()
{
    makeViewModel();
    m_window = std::make_unique<MainWindow>(*m_vm);
    // The WindowFocus stored by makeFocusService learns its window here, before the window shows
    // and takes the keyboard.
    m_windowFocus->setMainWindow(m_window.get());
    m_window->show();
    m_window->activateWindow();
    // The keyboard is placed as the window comes to the front.
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    return *m_window;
}

MainWindow& WindowFixture::remakeWindow(const QList<RecordingItem>& items)
{
    // Same order as TearDown: the window before the view model it refers to.
    m_window.reset();
    m_vm.reset();
    for (const RecordingItem& item : items)
        writeFile(audioPath(item), item.fileSizeBytes);
    seedLibrary(items);
    return makeWindow();
}

std::unique_ptr<FocusService> WindowFixture::makeFocusService()
{
    auto focus = std::make_unique<WindowFocus>();
    // A non-owning pointer: the returned unique_ptr owns the service, so m_windowFocus is valid
    // only while that owner keeps it.
    m_windowFocus = focus.get();
    return focus;
}

bool WindowFixture::clickIntoSearch()
{
    QLineEdit* search = sidebar().searchBox()->field();
    QTest::mouseClick(search, Qt::LeftButton, Qt::NoModifier, search->rect().center());
    // Focus can arrive after the click returns, so the result comes from waitFor rather than from
    // an immediate check.
    return waitFor([&] { return search->hasFocus(); });
}

QMenu* WindowFixture::openMenu()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible())
        return nullptr;
    // On other platforms a visible popup menu counts at once; only offscreen also requires the
    // menu's own window to be the focus window.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")
        && QGuiApplication::focusWindow() != menu->windowHandle())
        return nullptr;
    return menu;
}

SidebarView& WindowFixture::sidebar() const
{
    return *m_window->sidebar();
}

TransportControlsView& WindowFixture::transport() const
{
    return *m_window->transportBar();
}

QStringList WindowFixture::rowTitles() const
{
    QStringList titles;
    for (const RecordingItem& item : sidebar().listedRecordings())
        titles << item.title;
    return titles;
}

namespace {

// A point inside a painted part, away from its edges.
QPoint inside(const QRect& part, bool wholeRow)
{
    // For a whole row the point is 4 pixels in from the left edge at mid-height; for any other
    // part it is the centre. A row rect of x 0, y 40, 300 by 32 gives (4, 55).
    return wholeRow ? QPoint(part.left() + 4, part.center().y()) : part.center();
}

} // namespace

RecordingRowRules::State WindowFixture::rowState(const RecordingItem& item) const
{
    const int row = sidebar().rowOf(item.id);
    // rowOf is negative for a recording that is not listed; the failure is recorded and a default
    // State returned, so the model is never asked for row -1.
    EXPECT_GE(row, 0) << item.title.toStdString();
    return row < 0 ? RecordingRowRules::State{} : sidebar().listModel().state(row);
}

void WindowFixture::clickRow(const RecordingItem& item, RecordingList::Part part)
{
    const QRect area = sidebar().list()->partRect(sidebar().rowOf(item.id), part);
    // An empty rect ends the helper with a fatal assertion before any click is sent.
    ASSERT_FALSE(area.isEmpty()) << item.title.toStdString();
    QTest::mouseClick(sidebar().list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      inside(area, part == RecordingList::Part::row));
}

void WindowFixture::doubleClickRow(const RecordingItem& item)
{
    const QRect area = sidebar().list()->partRect(sidebar().rowOf(item.id), RecordingList::Part::row);
    ASSERT_FALSE(area.isEmpty()) << item.title.toStdString();
    // As a user's: a click, then the double click (the first click selects too).
    QTest::mouseClick(sidebar().list()->viewport(), Qt::LeftButton, Qt::NoModifier, inside(area, true));
    QTest::mouseDClick(sidebar().list()->viewport(), Qt::LeftButton, Qt::NoModifier, inside(area, true));
}

InlineRenameField* WindowFixture::renameField(const RecordingItem& item) const
{
    return sidebar().renameField(item.id);
}

bool WindowFixture::isEditing(const RecordingItem& item) const
{
    return sidebar().editingRecordingID() == item.id;
}

QString WindowFixture::quote(const RecordingItem& item) const
{
    const int row = sidebar().rowOf(item.id);
    // An unlisted recording gives an empty quote instead of a model lookup.
    return row < 0 ? QString() : sidebar().listModel().quote(row);
}

void WindowFixture::rowMenu(const RecordingItem& item, QMenu& menu) const
{
    sidebar().populateRowMenu(item.id, menu);
}

bool WindowFixture::activeRowShown() const
{
    return sidebar().listModel().hasActiveRow();
}

QString WindowFixture::activeTitle() const
{
    const auto& active = sidebar().listModel().activeRow();
    return active ? active->title : QString();
}

QString WindowFixture::activeStatus() const
{
    // Derived from the paused flag alone through ActiveRowRules, not read from a painted label;
    // with no active row it is the line for not paused.
    return ActiveRowRules::statusLine(activePaused()).text;
}

QString WindowFixture::activeDuration() const
{
    const auto& active = sidebar().listModel().activeRow();
    // Empty when there is no active row; otherwise the row's duration as ActiveRowRules formats
    // it.
    return active ? ActiveRowRules::formattedDuration(active->duration) : QString();
}

bool WindowFixture::activePaused() const
{
    const auto& active = sidebar().listModel().activeRow();
    return active && active->isPaused;
}

void WindowFixture::clickActive(RecordingList::Part part)
{
    // The active row is addressed as row 0 of the list.
    const QRect area = sidebar().list()->partRect(0, part);
    ASSERT_TRUE(activeRowShown());
    ASSERT_FALSE(area.isEmpty());
    QTest::mouseClick(sidebar().list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      inside(area, part == RecordingList::Part::row));
}

void WindowFixture::doubleClickActive()
{
    ASSERT_TRUE(activeRowShown());
    const QPoint point = inside(sidebar().list()->partRect(0, RecordingList::Part::row), true);
    QTest::mouseClick(sidebar().list()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(sidebar().list()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

InlineRenameField* WindowFixture::activeRenameField() const
{
    return sidebar().activeRenameField();
}

void WindowFixture::activeMenu(QMenu& menu) const
{
    sidebar().populateActiveMenu(menu);
}

void WindowFixture::click(QWidget* widget)
{
    // Clicks 4 pixels from the left at mid-height, e.g. (4, 12) on a widget 24 pixels tall.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(4, widget->height() / 2));
}

void WindowFixture::doubleClick(QWidget* widget)
{
    // As a user's: a click, then the double click (the first click selects too).
    const QPoint point(4, widget->height() / 2);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, point);
}

void WindowFixture::pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Waits in 5 ms steps so events and timers run meanwhile; a zero or negative ms returns at
    // once, and the total can overrun by up to one step.
    while (timer.elapsed() < ms)
        QTest::qWait(5);
}

QWidget* WindowFixture::focused() const
{
    return QApplication::focusWidget();
}

void WindowFixture::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::focusWidget();
    // With no widget focused, the key goes to the main window.
    QTest::keyClick(target ? target : m_window.get(), key, modifiers);
}

bool WindowFixture::tabTo(QWidget* wanted, bool backwards)
{
    // At most 60 presses; a widget already holding the keyboard costs none, and one never reached
    // gives false.
    for (int step = 0; step < 60 && QApplication::focusWidget() != wanted; ++step)
        pressKey(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    return QApplication::focusWidget() == wanted;
}
