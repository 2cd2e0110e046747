#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class RecordingViewModel;

// Space plays or pauses the selected recording: the main window's shortcut,
// taken only while that window has the keyboard and nobody types there. In a
// dialog or the settings window Space stays the focused control's press.
// Installed on the application (key presses reach the focused control first)
// while the main window is on screen.
class SpaceKeyFilter : public QObject {
    Q_OBJECT
public:
    // `window` is the main window; the filter is its child.
    SpaceKeyFilter(RecordingViewModel& vm, QWidget* window);
    ~SpaceKeyFilter() override;

    // Installing twice leaves one filter; removing takes it out.
    void install();
    void remove();
    bool isInstalled() const { return m_installed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyboardIsElsewhere(const QWidget* receiver) const;

    RecordingViewModel& m_vm;
    QPointer<QWidget> m_window;
    bool m_installed = false;
    // The main window's widget that last took the keyboard from Tab or a shortcut.
    QPointer<QWidget> m_keyboardFocus;
};
