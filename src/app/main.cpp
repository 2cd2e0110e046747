#include "app/AppCommands.h"
#include "app/AppDelegate.h"
#include "app/CommandLineOptions.h"
#include "app/LibraryLock.h"
#include "app/MainWindowSetup.h"
#include "app/QtClipboard.h"
#include "app/QuitSignals.h"
#include "app/SettingsContent.h"
#include "app/SettingsWindowController.h"
#include "app/SingleInstanceGuard.h"
#include "app/TrayIcons.h"
#include "app/WindowFocus.h"
#include "common/ConsoleLine.h"
#include "common/Settings.h"
#include "models/FileReveal.h"
#include "models/RecordingsStorage.h"
#include "platform/dbus/FileManagerReveal.h"
#include "services/meetings/MeetingDetector.h"
#include "services/notifications/NotificationHelper.h"
#include "services/updates/UpdateManager.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/RecordingViewModel.h"
#include "viewmodels/StatusLine.h"
#include "views/window/MainWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QThreadPool>

#include <optional>

int main(int argc, char* argv[])
{
    // --help and --version answer before anything with side effects starts.
    if (const std::optional<int> status = CommandLineOptions::answerInformationRequest(argc, argv))
        return *status;

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Nimbrel"));
    QApplication::setApplicationName(QStringLiteral("Nimbrel"));
    QApplication::setWindowIcon(TrayIcons::appIcon());

    // A second instance would take the first one's live capture for a
    // leftover. One that is quitting is waited for: it is still saving.
    SingleInstanceGuard guard;
    switch (guard.claimOrHandOver()) {
    case SingleInstanceGuard::Start::first:
        break;
    case SingleInstanceGuard::Start::handedOver:
        return 0;
    case SingleInstanceGuard::Start::unreachable:
        ConsoleLine::printError(QStringLiteral("Nimbrel is already running but does not answer."));
        return 1;
    }
    // The guard sees only this runtime folder; another session (a second
    // login on a shared home) may run an app on the same library, and two apps
    // on one index undo each other's saves.
    LibraryLock libraryLock(QFileInfo(RecordingsStorage::shared().metadataFile()).absolutePath());
    const LibraryLock::Outcome libraryLockOutcome = libraryLock.acquire();
    if (libraryLockOutcome == LibraryLock::Outcome::inUse) {
        ConsoleLine::printError(libraryLock.explanation());
        return 1;
    }
    if (libraryLockOutcome == LibraryLock::Outcome::unavailable)
        ConsoleLine::print(QStringLiteral("[App] ") + libraryLock.explanation());

    // The desktop's file manager shows exported copies and the library folder.
    FileReveal::install(&FileManagerReveal::showItem, &FileManagerReveal::showFolder);

    int status = 0;
    {
        AppDelegate delegate(QApplication::arguments(), Settings::shared(), AppDelegate::Services::shared());
        QObject::connect(&delegate, &AppDelegate::quitting, &guard, &SingleInstanceGuard::stopAnswering);
        delegate.applicationDidFinishLaunching();
        // The installer's quit goes through the delegate too: a plain quit would
        // ask the main window to close, which only hides it while the tray keeps
        // the app, and a recording in progress is saved first.
        UpdateManager::shared().setQuitHandler([&delegate] { delegate.applicationShouldTerminate(); });

        RecordingViewModel::Collaborators collaborators;
        collaborators.clipboard = std::make_unique<QtClipboard>();
        // Selections (the one at the start too) free the keyboard for Space; the
        // library's own updates of the selection never do.
        auto focus = std::make_unique<WindowFocus>();
        WindowFocus* windowFocus = focus.get();
        collaborators.focus = std::move(focus);
        RecordingViewModel viewModel(std::move(collaborators));
        if (libraryLockOutcome == LibraryLock::Outcome::unavailable)
            viewModel.status().showHeld(libraryLock.explanation());
        // The detector the view model took announces its offers as notifications.
        NotificationHelper::shared().followMeetingDetector(MeetingDetector::shared());
        delegate.viewModelReady(viewModel);

        SettingsWindowController::shared().setContentFactory(SettingsContent::factory());
        const auto window = MainWindowSetup::create(viewModel);
        windowFocus->setMainWindow(window.get());
        AppCommands commands(SettingsWindowController::shared(),
                             [] { UpdateManager::shared().checkForUpdates(true, false); });
        commands.install(*window->appMenu(), *window);
        QObject::connect(&commands, &AppCommands::quitRequested, &delegate, &AppDelegate::applicationShouldTerminate);
        delegate.setMainWindow(window.get());
        delegate.presentMainWindow();
        // Once the loop runs, the app is up: a waiting installer may let go of
        // the old bundle, and a failed install is reported.
        QMetaObject::invokeMethod(
            &UpdateManager::shared(), [] { UpdateManager::shared().finishLastInstall(); }, Qt::QueuedConnection);

        QObject::connect(&guard, &SingleInstanceGuard::showRequested, &delegate,
                         &AppDelegate::applicationShouldHandleReopen);
        QuitSignals quitSignals;
        QObject::connect(&quitSignals, &QuitSignals::quitRequested, &delegate,
                         &AppDelegate::applicationShouldTerminate);

        status = app.exec();
        // Whatever ended the loop, later starts wait from here on.
        guard.stopAnswering();
        window->hide();
        // Recordings stopped before the library arrived are filed, within what
        // is left of the quit's budget.
        viewModel.library().waitForLibrarySaves(delegate.quitTimeLeft());
        UpdateManager::shared().setQuitHandler({});
    } // The window and the view model go, and with them the workers they wait for.

    // Work still ending on the pool (a cancelled merge removing its file) is
    // done before the library is let go.
    QThreadPool::globalInstance()->waitForDone();
    // The index must hold the last change, however long a slow disk takes;
    // meanwhile the library stays this app's.
    if (!RecordingsStorage::shared().waitForSaves(std::chrono::seconds(1)))
        ConsoleLine::print(QStringLiteral("[App] Waiting for the library index to reach the disk..."));
    RecordingsStorage::shared().finishWriting();
    libraryLock.release();
    guard.release();
    return status;
}
