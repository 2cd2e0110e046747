#include "views/window/SpaceKeyFilter.h"

#include "viewmodels/collaborators/PlayerService.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/RecordingViewModel.h"
#include "views/badges/BadgeView.h"
#include "views/common/KeyboardFocus.h"
#include "views/sidebar/RecordingList.h"
#include "views/logic/SpaceKeyRules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

namespace {

bool textInputHasFocus()
{
    const QWidget* window = QApplication::activeWindow();
    return window && KeyboardFocus::isTextInput(window->focusWidget());
}

bool isPressable(const QWidget* widget)
{
    // The list of recordings takes Space as a row's pick in merge mode.
    if (const auto* list = qobject_cast<const RecordingList*>(widget))
        return list->takesSpace();
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget)
        || qobject_cast<const BadgeView*>(widget);
}

} // namespace

SpaceKeyFilter::SpaceKeyFilter(RecordingViewModel& vm, QWidget* window)
    : QObject(window)
    , m_vm(vm)
    , m_window(window)
{
}

SpaceKeyFilter::~SpaceKeyFilter()
{
    remove();
}

void SpaceKeyFilter::install()
{
    if (m_installed)
        return;
    qApp->installEventFilter(this);
    m_installed = true;
}

void SpaceKeyFilter::remove()
{
    if (!m_installed)
        return;
    qApp->removeEventFilter(this);
    m_installed = false;
}

bool SpaceKeyFilter::keyboardIsElsewhere(const QWidget* receiver) const
{
    // A dialog open over the main window keeps the keyboard even when the
    // window manager hands the activation back to the window below.
    return !m_window || QApplication::activeWindow() != m_window || receiver->window() != m_window
        || QApplication::activeModalWidget();
}

bool SpaceKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        // A button the user tabbed to takes Space as its press; one that
        // took the focus from a click leaves Space to playback.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        auto* widget = static_cast<QWidget*>(watched);
        // A menu holds the keyboard only while it is open, and a dialog or
        // the settings window presses its own controls: the main window's
        // control keeps how it got the focus.
        if (widget->window() != m_window)
            return false;
        // Back from another window or a menu, the focus keeps how it came.
        if (!(KeyboardFocus::returns(reason) && widget == m_keyboardFocus))
            m_keyboardFocus = KeyboardFocus::cameByKeyboard(reason) ? widget : nullptr;
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // An open menu handles its own keys.
    if (QApplication::activePopupWidget())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    SpaceKeyRules::Input input;
    input.isSpace = key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier;
    if (!input.isSpace)
        return false;
    input.outsideMainWindow = keyboardIsElsewhere(static_cast<const QWidget*>(watched));
    input.isSearchFocused = m_vm.library().isSearchFocused();
    input.isRenamingActive = m_vm.library().isRenamingActive();
    input.textInputHasFocus = textInputHasFocus();
    const QWidget* window = QApplication::activeWindow();
    const QWidget* focused = window ? window->focusWidget() : nullptr;
    // In merge mode Space on the list picks the row under the keys, however
    // the list got the keyboard (at the start, from a click, by Tab).
    const auto* list = qobject_cast<const RecordingList*>(focused);
    input.controlHasFocus
        = focused && ((focused == m_keyboardFocus && isPressable(focused)) || (list && list->takesSpace()));
    input.hasSelection = m_vm.library().selectedRecording().has_value();
    input.recorderState = m_vm.recorder().recorderState();
    if (SpaceKeyRules::decide(input) == SpaceKeyRules::Action::passOn)
        return false;
    PlayerService& player = m_vm.playerManager();
    if (player.isPlaying())
        player.pause();
    else
        player.play();
    return true;
}
