/*
 * Renders every GalleryState to a PNG file: its own states plus the pane, settings, app and
 * progress lists, once in the platform palette and once in a dark palette under dark/. Each state
 * gets a fresh GalleryScene, and its arrange step adds recordings, opens the window and drives the
 * view model or widgets into a look; save() then writes the picture. Before QApplication is made,
 * the environment is pointed at a temporary home, at the offscreen platform unless one is set, and
 * at no animations. The exit code is 1 if any picture could not be written.
 */
#include "AppGalleryStates.h"
#include "FakeMeetingDetector.h"
#include "GalleryScene.h"
#include "PaneGalleryStates.h"
#include "ProgressGalleryStates.h"
#include "SettingsGalleryStates.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/MergeSession.h"
#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/RecordingViewModel.h"
#include "viewmodels/SourceSettings.h"
#include "views/sidebar/InlineRenameField.h"
#include "views/sidebar/RecordingList.h"
#include "views/sidebar/SidebarView.h"
#include "views/style/Style.h"
#include "views/window/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// There are twenty titles; addLibrary indexes this array, so count must stay at or below 20.
const char* const titles[] = {
    "Weekly Standup", "Design Review", "Interview with Dana", "Quarterly Planning", "Customer Call: Orbit Labs",
    "1-on-1 with Sam", "Voice note: ideas for the launch", "Lecture 4 - Signal Processing", "Budget Review",
    "Brainstorm: onboarding", "Hiring Sync", "Roadmap Walkthrough", "Retro Sprint 41", "Sales Pipeline",
    "Architecture Deep Dive", "Support Escalation", "Marketing Sync", "Board Prep", "Team Lunch Notes",
    "Release Go/No-Go",
};

void addLibrary(GalleryScene& scene, int count)
{
    for (int i = 0; i < count; ++i) {
        // Ages step by 613 minutes and lengths by 187.3 s: i = 1 gives 625 minutes and 282.3 s,
        // the same values SettingsGalleryStates uses for its second recording. Only i = 2 gets a
        // transcript.
        const int minutesAgo = 12 + i * 613;
        scene.addRecording(QString::fromUtf8(titles[i]), minutesAgo, 95.0 + i * 187.3,
                           i == 2 ? std::optional<QString>(QStringLiteral("We talked about the team, the budget and "
                                                                          "what the first ninety days look like."))
                                  : std::nullopt);
    }
}

// A dark palette of the kind desktop themes give, for the pictures' second set.
QPalette darkPalette()
{
    // Roles not set below keep the default palette's colors.
    QPalette dark;
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 32);
    const QColor text(232, 232, 235);
    // setColor without a group sets the color for every group: active, inactive and disabled
    // alike.
    for (const auto& [role, color] : std::initializer_list<std::pair<QPalette::ColorRole, QColor>>{
             {QPalette::Window, window},
             {QPalette::WindowText, text},
             {QPalette::Base, base},
             {QPalette::AlternateBase, window},
             {QPalette::ToolTipBase, base},
             {QPalette::ToolTipText, text},
             {QPalette::PlaceholderText, QColor(150, 150, 155)},
             {QPalette::Text, text},
             {QPalette::Button, QColor(58, 58, 62)},
             {QPalette::ButtonText, text},
             {QPalette::BrightText, Qt::red},
             {QPalette::Highlight, QColor(42, 130, 218)},
             {QPalette::HighlightedText, Qt::white},
             {QPalette::Light, QColor(75, 75, 80)},
             {QPalette::Midlight, QColor(62, 62, 66)},
             {QPalette::Mid, QColor(40, 40, 43)},
             {QPalette::Dark, QColor(25, 25, 27)},
             {QPalette::Shadow, Qt::black},
         })
        dark.setColor(role, color);
    // The disabled group then gets a dimmer grey for the three text roles.
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 125));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 125));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 125));
    return dark;
}

} // namespace

int main(int argc, char* argv[])
{
    // The panes read the shared engines' model folder and the settings: a
    // home of its own keeps the user's files out of the pictures, and them
    // out of reach.
    QTemporaryDir home;
    // Each variable gets its own folder under the temporary home, such as home/XDG_CONFIG_HOME,
    // and all are set before the application object is made.
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, (home.path() + QLatin1Char('/') + QString::fromLatin1(variable)).toUtf8());
    // The offscreen platform is used only when none is chosen, so a run on a display can still
    // pick one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("NIMBREL_NO_ANIMATIONS", "1");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Nimbrel"));
    QApplication::setApplicationName(QStringLiteral("Nimbrel Gallery"));
    Style::apply(app);

    // Pictures go to the folder named by the first argument, or to gallery-output under the
    // working directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery-output");
    QDir().mkpath(folder);

    const GalleryState states[] = {
        {"empty-library", [](GalleryScene& scene) { scene.open(); }},
        {"library-20-selected",
         [](GalleryScene& scene) {
             addLibrary(scene, 20);
             scene.open();
             // Selects the entry at index 2 in the view model's list order.
             scene.vm().library().selectRecording(scene.vm().library().recordings().at(2));
         }},
        {"recording-in-progress",
         [](GalleryScene& scene) {
             addLibrary(scene, 6);
             scene.open();
             scene.startRecording(83.4);
         }},
        {"rename-in-progress",
         [](GalleryScene& scene) {
             addLibrary(scene, 6);
             scene.open();
             const RecordingItem second = scene.vm().library().recordings().at(1);
             SidebarView* sidebar = scene.window().sidebar();
             RecordingList* list = sidebar->list();
             // This is the second recording's row rectangle; the point is 4 px inside its left
             // edge at mid-height.
             const QRect row = list->partRect(sidebar->rowOf(second.id), RecordingList::Part::row);
             const QPoint point(row.left() + 4, row.center().y());
             QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
             // A click and then a double click on the row begin the rename; after 300 ms of
             // events, the field for that id takes the typed title.
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
             scene.settle(300);
             QTest::keyClicks(sidebar->renameField(second.id), QStringLiteral("Design Review (final)"));
         }},
        {"merge-mode-two-picks",
         [](GalleryScene& scene) {
             addLibrary(scene, 6);
             scene.open();
             const QList<RecordingItem> items = scene.vm().library().recordings();
             scene.vm().merge().startMergeMode(items.at(1));
             scene.vm().merge().toggleMergeSelection(items.at(3));
             scene.vm().merge().toggleMergeSelection(items.at(4));
         }},
        {"status-message",
         [](GalleryScene& scene) {
             addLibrary(scene, 6);
             scene.open();
             scene.vm().processing().copyTranscript(QStringLiteral("words"));
         }},
        {"status-moved-to-trash",
         [](GalleryScene& scene) {
             addLibrary(scene, 6);
             scene.open();
             scene.vm().library().deleteRecording(scene.vm().library().recordings().at(1));
         }},
        {"status-message-warning",
         [](GalleryScene& scene) {
             addLibrary(scene, 6);
             scene.open();
             scene.vm().sources().setIsMicEnabled(false);
             scene.vm().sources().setIsSystemAudioEnabled(false);
             scene.vm().recorder().startNewRecording();
         }},
        {"meeting-detected-banner",
         [](GalleryScene& scene) {
             addLibrary(scene, 6);
             scene.open();
             scene.meetings().offer(DetectedMeeting{QStringLiteral("Zoom"), QStringLiteral("Design review"),
                                                    QStringLiteral("Zoom Meeting - Design review"),
                                                    QStringLiteral("us.zoom.xos"), Date::now()});
         }},
        {"meeting-ended-banner",
         [](GalleryScene& scene) {
             addLibrary(scene, 6);
             scene.open();
             const DetectedMeeting call{QStringLiteral("Microsoft Teams"),
                                        QStringLiteral("Weekly sync with the platform team"), std::nullopt,
                                        QStringLiteral("com.microsoft.teams"), Date::now()};
             // The recording is titled from the call's suggestion and shows 1834.2 s elapsed
             // before the offer to stop.
             scene.startRecording(1834.2, call.suggestedRecordingTitle());
             scene.meetings().offerToStop(call, 17);
         }},
        {"library-right-to-left-and-status",
         [](GalleryScene& scene) {
             addLibrary(scene, 4);
             // A title given as escaped code points, 3 minutes old and 1530 s long, is added after
             // the four.
             scene.addRecording(QString::fromUtf8("\u0627\u062c\u062a\u0645\u0627\u0639 \u0627\u0644\u0641\u0631\u064a\u0642 "
                                                  "\u0627\u0644\u0623\u0633\u0628\u0648\u0639\u064a \u062d\u0648\u0644 "
                                                  "\u062e\u0637\u0629 \u0627\u0644\u0625\u0637\u0644\u0627\u0642 "
                                                  "\u0627\u0644\u062c\u062f\u064a\u062f\u0629"),
                                3, 1530);
             scene.open();
             const RecordingItem arabic = scene.vm().library().recordings().first();
             scene.vm().library().selectRecording(arabic);
             // Transcription and enhancement start on two other recordings while the first is
             // selected, so both are under way when the picture is taken.
             scene.vm().processing().transcribeRecording(scene.vm().library().recordings().at(1));
             scene.vm().processing().enhanceRecording(scene.vm().library().recordings().at(2));
             scene.settle();
         }},
        {"keyboard-focus-on-play",
         [](GalleryScene& scene) {
             addLibrary(scene, 6);
             MainWindow& window = scene.open();
             scene.vm().library().selectRecording(scene.vm().library().recordings().at(1));
             // The window must be active for the button to take focus; the tab reason marks it as
             // keyboard focus. If no widget has that object name, the picture shows no focus.
             window.activateWindow();
             (void)QTest::qWaitForWindowActive(&window);
             scene.settle();
             if (auto* play = window.findChild<QWidget*>(QStringLiteral("playPauseButton")))
                 play->setFocus(Qt::TabFocusReason);
             scene.settle();
         }},
        {"search-with-quotation",
         [](GalleryScene& scene) {
             addLibrary(scene, 6);
             scene.open();
             scene.vm().library().setSearchText(QStringLiteral("budget"));
         }},
    };

    // Pictures are written in this order: this file's states, then the pane, settings, app and
    // progress ones.
    QList<GalleryState> all(std::begin(states), std::end(states));
    all += paneGalleryStates();
    all += settingsGalleryStates();
    all += appGalleryStates();
    all += progressGalleryStates();

    // Every state twice: in the platform's palette, then in a dark one under dark/.
    int failures = 0;
    // The platform palette is read before anything changes it, so the first pass uses it.
    const QPalette light = QApplication::palette();
    const QDir lightFolder(folder);
    const QDir darkFolder(lightFolder.filePath(QStringLiteral("dark")));
    QDir().mkpath(darkFolder.path());
    for (const auto& [palette, into] : {std::pair{light, lightFolder}, std::pair{darkPalette(), darkFolder}}) {
        // The palette is set before any scene is made, so every widget a scene builds starts from
        // it.
        QApplication::setPalette(palette);
        for (const GalleryState& state : all) {
            // A fresh scene is made for each state and destroyed at the end of each turn, so no
            // window, library or fake carries over.
            GalleryScene scene;
            state.arrange(scene);
            const QString path = into.absoluteFilePath(QString::fromLatin1(state.name) + QStringLiteral(".png"));
            if (scene.save(path)) {
                std::printf("%s\n", qPrintable(path));
            } else {
                std::fprintf(stderr, "could not write %s\n", qPrintable(path));
                ++failures;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
