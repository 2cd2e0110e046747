// The settings window's content over a view model on fakes, offscreen.
#include "FakeMeetingClock.h"
#include "FakeMeetingProbes.h"
#include "KeyboardWalk.h"
#include "StyledViewFixture.h"
#include "common/SettingsKeys.h"
#include "common/SettingsTable.h"
#include "services/meetings/MeetingDetector.h"
#include "support/QtPrinters.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/SourceSettings.h"
#include "views/logic/SettingsRules.h"
#include "views/settings/AiSection.h"
#include "views/settings/AudioSection.h"
#include "views/settings/BoundSettings.h"
#include "views/settings/DesktopSettingsServices.h"
#include "views/settings/GeneralSection.h"
#include "views/settings/SettingsServices.h"
#include "views/settings/SettingsTabButton.h"
#include "views/settings/SettingsView.h"
#include "views/settings/StorageSection.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

using SettingsRules::SettingsTab;

namespace {

// Records every call instead of acting on it: each switch appends the value it was given, so a
// test can compare the exact order of values; update checks are only counted; the folder is a
// fixed string that storage tests compare with the tooltip and with the shown folders.
class FakeSettingsServices : public SettingsServices {
public:
    void setMeetingDetectionEnabled(bool enabled) override { detection.append(enabled); }
    void setLaunchAtLogin(bool enabled) override { login.append(enabled); }
    void checkForUpdates() override { ++updateChecks; }
    QString recordingsFolder() const override { return folder; }
    void showFolder(const QString& path) override { shownFolders.append(path); }

    QList<bool> detection;
    QList<bool> login;
    int updateChecks = 0;
    QString folder = QStringLiteral("/home/user/.local/share/Nimbrel/Recordings");
    QStringList shownFolders;
};

// Builds a SettingsView over the inherited view model and settings store, with the recording fake
// above as its services, and offers helpers to read the shown section and the raw settings file.
class SettingsWindow : public StyledViewFixture {
protected:
    // The view is destroyed first, before the base fixture's teardown runs, because it was
    // constructed over that fixture's view model and settings.
    void TearDown() override
    {
        m_view.reset();
        StyledViewFixture::TearDown();
    }

    // Creates the view model only when none exists yet, so a test can store settings and call
    // makeViewModel itself first. Each call replaces m_view and destroys the previous view, which
    // lets a test reopen the window. A new view starts on General, so a tab button is clicked only
    // when another tab is asked for.
    SettingsView& open(SettingsTab tab = SettingsTab::general)
    {
        if (!m_vm)
            makeViewModel();
        m_view = std::make_unique<SettingsView>(*m_vm, *m_settings, m_services);
        m_view->show();
        // EXPECT rather than ASSERT: Googletest's ASSERT macros return from the function, and they
        // cannot be used in one that returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        if (tab != SettingsTab::general)
            QTest::mouseClick(m_view->tabButton(tab), Qt::LeftButton);
        settle();
        return *m_view;
    }

    // Casts the section the view shows now to the type the test expects, and records a failure
    // when another tab's section is shown.
    template <typename Section>
    Section& section() const
    {
        auto* shown = qobject_cast<Section*>(m_view->section());
        EXPECT_NE(shown, nullptr);
        return *shown;
    }

    // The raw bytes of settings.ini in the fixture's directory, or empty when the file does not
    // exist yet. Tests compare the bytes from before and after an action to prove that nothing was
    // written.
    QByteArray storedSettings() const
    {
        QFile file(m_dir.filePath(QStringLiteral("settings.ini")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The item texts in row order, so a whole picker can be compared with one list.
    static QStringList rows(const QComboBox* picker)
    {
        QStringList texts;
        for (int i = 0; i < picker->count(); ++i)
            texts << picker->itemText(i);
        return texts;
    }

    // Passed to every view that open() builds, so the recorded calls add up across reopenings
    // within one test.
    FakeSettingsServices m_services;
    std::unique_ptr<SettingsView> m_view;
};

} // namespace

// The window has a fixed 540 by 500 frame, because its minimum and maximum sizes are equal, and it
// has one tab button per tab, with only General selected.
TEST_F(SettingsWindow, FixedFrameWithFourTabsOpeningOnGeneral)
{
    SettingsView& view = open();
    EXPECT_EQ(view.size(), QSize(540, 500));
    EXPECT_EQ(view.minimumSize(), view.maximumSize());
    EXPECT_EQ(view.selectedTab(), SettingsTab::general);
    QStringList labels;
    for (SettingsTab tab : SettingsRules::allTabs()) {
        labels << view.tabButton(tab)->text();
        EXPECT_EQ(view.tabButton(tab)->isSelected(), tab == SettingsTab::general);
    }
    EXPECT_EQ(labels, (QStringList{"General", "Audio", "AI & Recap", "Storage"}));
    EXPECT_NE(qobject_cast<GeneralSection*>(view.section()), nullptr);
    EXPECT_EQ(view.doneButton()->text(), "Done");

    // The cases end on General to check that coming back from another tab shows the general
    // section again.
    const struct {
        SettingsTab tab;
        const char* section;
    } cases[] = {
        {SettingsTab::audio, "audioSection"},
        {SettingsTab::ai, "aiSection"},
        {SettingsTab::storage, "storageSection"},
        {SettingsTab::general, "generalSection"},
    };
    for (const auto& c : cases) {
        QTest::mouseClick(view.tabButton(c.tab), Qt::LeftButton);
        EXPECT_EQ(view.selectedTab(), c.tab);
        EXPECT_EQ(view.section()->objectName(), c.section);
    }
}

// Both the Done button and the Return key emit doneRequested; the spy counts 1 and then 2.
TEST_F(SettingsWindow, DoneAndReturnAskToCloseAndTheNextOpeningShowsGeneral)
{
    SettingsView& view = open(SettingsTab::storage);
    ASSERT_EQ(view.selectedTab(), SettingsTab::storage);
    QSignalSpy done(&view, &SettingsView::doneRequested);
    QTest::mouseClick(view.doneButton(), Qt::LeftButton);
    EXPECT_EQ(done.count(), 1);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(done.count(), 2);

    // The window's controller builds a new view after a close.
    SettingsView& reopened = open();
    // The previous view was left on Storage, yet the new one opens on General: the tab is not
    // carried over to the next view.
    EXPECT_EQ(reopened.selectedTab(), SettingsTab::general);
}

// The store starts with nothing in it, so every control shows the value the view falls back to.
TEST_F(SettingsWindow, EmptyPreferencesShowEveryDefault)
{
    // Not even the launch defaults registered.
    open();
    auto& general = section<GeneralSection>();
    const struct {
        const QString& key;
        bool on;
    } switches[] = {
        {SettingsKeys::autoDetectMeetings, true},        {SettingsKeys::autoStopMeetingPrompt, true},
        {SettingsKeys::keepInMenuBarOnClose, true},      {SettingsKeys::launchAtLogin, true},
        {SettingsKeys::stopRecordingOnScreenSleep, false}, {SettingsKeys::autoCheckUpdates, true},
    };
    // ASSERT_NE ends the test before the switch is dereferenced when a key has no switch.
    for (const auto& s : switches) {
        ASSERT_NE(general.switchFor(s.key), nullptr) << s.key.toStdString();
        EXPECT_EQ(general.switchFor(s.key)->isChecked(), s.on) << s.key.toStdString();
    }

    QTest::mouseClick(m_view->tabButton(SettingsTab::audio), Qt::LeftButton);
    auto& audio = section<AudioSection>();
    // Each gain slider holds tenths: 1.4x is at 14 and 0.9x is at 9.
    EXPECT_TRUE(audio.echoGuardSwitch()->isChecked());
    EXPECT_EQ(audio.micGainText()->text(), "1.4x");
    EXPECT_EQ(audio.micGainSlider()->value(), 14);
    EXPECT_EQ(audio.systemGainText()->text(), "0.9x");
    EXPECT_EQ(audio.systemGainSlider()->value(), 9);

    QTest::mouseClick(m_view->tabButton(SettingsTab::ai), Qt::LeftButton);
    auto& ai = section<AiSection>();
    EXPECT_TRUE(ai.autoTranscribeSwitch()->isChecked());
    EXPECT_TRUE(ai.autoRecapSwitch()->isChecked());
    EXPECT_EQ(ai.languagePicker()->currentData().toString(), "auto");
    EXPECT_EQ(ai.languagePicker()->currentText(), "Auto-Detect (Multilingual)");
    EXPECT_EQ(ai.recapFormatPicker()->currentData().toString(), "meeting");
    // The rows come in this order, so index 4 is Lecture, as the format test below relies on.
    EXPECT_EQ(rows(ai.recapFormatPicker()),
              (QStringList{"Meeting", "Brainstorming", "Interview", "1-on-1 Sync", "Lecture", "Voice Note"}));

    // Looking wrote nothing.
    for (const SettingsTable::Entry& entry : SettingsTable::entries())
        EXPECT_FALSE(m_settings->isStored(entry.key)) << entry.key.toStdString();
}

// Reads each table entry through BoundSettings before and after the launch defaults are
// registered. The values must match, and each value's Qt type id must equal the type the table
// declares, so the view reads the same thing whether or not the defaults were registered.
TEST_F(SettingsWindow, RegisteringTheLaunchDefaultsChangesNothingTheWindowShows)
{
    const BoundSettings bound(*m_settings);
    QVariantMap before;
    for (const SettingsTable::Entry& entry : SettingsTable::entries())
        before.insert(entry.key, bound.value(entry.key));
    m_settings->registerDefaults(SettingsTable::launchDefaults());
    for (const SettingsTable::Entry& entry : SettingsTable::entries()) {
        EXPECT_EQ(bound.value(entry.key), before.value(entry.key)) << entry.key.toStdString();
        EXPECT_EQ(bound.value(entry.key).typeId(), int(entry.type)) << entry.key.toStdString();
    }
}

// Stores false for the two switches that are backed by a service, then opens the window and goes
// away from General and back. The service lists stay empty and the file bytes are unchanged, so
// loading a stored value into a switch neither calls its service nor writes it back.
TEST_F(SettingsWindow, OpeningTheGeneralTabTouchesNoService)
{
    m_settings->setValue(SettingsKeys::autoDetectMeetings, false);
    m_settings->setValue(SettingsKeys::launchAtLogin, false);
    const QByteArray before = storedSettings();
    open();
    QTest::mouseClick(m_view->tabButton(SettingsTab::audio), Qt::LeftButton);
    QTest::mouseClick(m_view->tabButton(SettingsTab::general), Qt::LeftButton);
    settle();
    EXPECT_TRUE(m_services.detection.isEmpty());
    EXPECT_TRUE(m_services.login.isEmpty());
    EXPECT_EQ(storedSettings(), before);
    // The stored false is still what the switch shows after the round trip.
    EXPECT_FALSE(section<GeneralSection>().switchFor(SettingsKeys::autoDetectMeetings)->isChecked());
}

// Each switch is clicked twice. Only detection and launch at login also call their service, while
// the four others only store their value.
TEST_F(SettingsWindow, GeneralSwitchesStoreTheirValueAndTwoActOnTheirService)
{
    open();
    auto& general = section<GeneralSection>();
    const struct {
        const QString& key;
        const QList<bool>* service;
    } cases[] = {
        {SettingsKeys::autoDetectMeetings, &m_services.detection},
        {SettingsKeys::launchAtLogin, &m_services.login},
        {SettingsKeys::autoStopMeetingPrompt, nullptr},
        {SettingsKeys::keepInMenuBarOnClose, nullptr},
        {SettingsKeys::stopRecordingOnScreenSleep, nullptr},
        {SettingsKeys::autoCheckUpdates, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        QCheckBox* toggle = general.switchFor(c.key);
        // first is the opposite of the current state. The first click stores first, the second
        // click restores !first, and a service-backed switch records exactly [first, !first].
        const bool first = !toggle->isChecked();
        toggle->click();
        EXPECT_EQ(m_settings->value(c.key).toBool(), first);
        toggle->click();
        EXPECT_EQ(m_settings->value(c.key).toBool(), !first);
        if (c.service) {
            EXPECT_EQ(*c.service, (QList<bool>{first, !first}));
        }
    }
    // Two calls each, in all: the other switches never reached these services.
    EXPECT_EQ(m_services.detection.size(), 2);
    EXPECT_EQ(m_services.login.size(), 2);

    general.checkForUpdatesButton()->click();
    EXPECT_EQ(m_services.updateChecks, 1);
}

// Uses a real MeetingDetector over fake probes, with DesktopSettingsServices in place of the
// recording fake, to see the detection switch start and stop the detector's monitoring.
TEST_F(SettingsWindow, DetectionSwitchStartsAndStopsTheDetectorsMonitoring)
{
    auto clock = std::make_unique<FakeMeetingClock>();
    auto windows = std::make_unique<FakeWindowList>();
    FakeMeetingClock* fakeClock = clock.get();
    FakeWindowList* fakeWindows = windows.get();
    MeetingDetector detector(MeetingDetector::Probes{std::move(clock), std::move(windows),
                                                     std::make_unique<FakeRunningApplications>(),
                                                     std::make_unique<FakeAudioInputs>()},
                             *m_settings);
    // Each check gathers on the detector's worker: the clock waits for it.
    fakeClock->waitWhile([&] { return detector.isCheckRunning(); });
    // Lets the start-up check finish, so the counts below are not taken in the middle of a check.
    fakeClock->settle();
    // One timer running means monitoring is on before the window opens.
    ASSERT_EQ(fakeClock->activeTimers(), 1);
    // The calls made to the fake window list count the checks that have run; later counts are
    // measured against this one.
    const int checksBefore = fakeWindows->calls;

    DesktopSettingsServices services(detector);
    makeViewModel();
    m_view = std::make_unique<SettingsView>(*m_vm, *m_settings, services);
    m_view->show();
    settle();
    // Showing pushed nothing into the detector.
    EXPECT_EQ(fakeClock->activeTimers(), 1);
    EXPECT_EQ(fakeWindows->calls, checksBefore);

    QCheckBox* toggle = section<GeneralSection>().switchFor(SettingsKeys::autoDetectMeetings);
    // Turning detection off stops the timer and stores false. The time advanced afterwards then
    // runs no check.
    toggle->click();
    EXPECT_FALSE(detector.isDetectionEnabled());
    EXPECT_EQ(fakeClock->activeTimers(), 0);
    EXPECT_FALSE(m_settings->value(SettingsKeys::autoDetectMeetings).toBool());
    fakeClock->advance(10);
    EXPECT_EQ(fakeWindows->calls, checksBefore);

    // Turning detection back on starts one timer again.
    toggle->click();
    fakeClock->settle();
    EXPECT_TRUE(detector.isDetectionEnabled());
    EXPECT_EQ(fakeClock->activeTimers(), 1);
    // The first check runs at once.
    EXPECT_EQ(fakeWindows->calls, checksBefore + 1);
}

// A gain of 0.3 that is already stored must be shown as it is. Opening the window must neither
// move it nor rewrite it.
TEST_F(SettingsWindow, ALowStoredGainIsShownWhereItIsAndLeftAlone)
{
    m_settings->setValue(SettingsKeys::micVolume, 0.3);
    m_settings->setValue(SettingsKeys::sysVolume, 0.3);
    // The view model is built after the values are stored so that it reads them. The file bytes
    // are taken afterwards, so the comparison measures only what opening the window does.
    makeViewModel();
    const QByteArray before = storedSettings();
    open(SettingsTab::audio);
    auto& audio = section<AudioSection>();
    EXPECT_EQ(audio.micGainText()->text(), "0.3x");
    EXPECT_EQ(audio.micGainSlider()->value(), 3);
    EXPECT_EQ(audio.systemGainText()->text(), "0.3x");
    EXPECT_EQ(audio.systemGainSlider()->value(), 3);
    EXPECT_EQ(storedSettings(), before);
    EXPECT_DOUBLE_EQ(m_settings->value(SettingsKeys::micVolume).toDouble(), 0.3);
    // The view model holds a float, so 0.3 is compared as 0.3f.
    EXPECT_FLOAT_EQ(m_vm->sources().micVolume(), 0.3f);

    // Muted from the source bar while the tab is open: the slider goes to its
    // start, which is the bar's, and nothing is raised.
    m_vm->sources().setMicVolume(0.0f);
    settle();
    EXPECT_EQ(audio.micGainText()->text(), "0.0x");
    EXPECT_EQ(audio.micGainSlider()->value(), 0);
    EXPECT_FLOAT_EQ(m_vm->sources().micVolume(), 0.0f);
    EXPECT_FLOAT_EQ(m_settings->value(SettingsKeys::micVolume).toFloat(), 0.0f);
}

// Each slider change reaches the view model's sources, the recorder fake and the stored setting at
// once, with no Apply step.
TEST_F(SettingsWindow, AudioControlsActOnTheViewModelAtOnce)
{
    open(SettingsTab::audio);
    auto& audio = section<AudioSection>();
    // The settings table's ranges, the source bar's too.
    EXPECT_EQ(audio.micGainSlider()->minimum(), 0);
    // At tenths, 25 stands for a gain of 2.5 and 20 for a gain of 2.0.
    EXPECT_EQ(audio.micGainSlider()->maximum(), 25);
    EXPECT_EQ(audio.systemGainSlider()->minimum(), 0);
    EXPECT_EQ(audio.systemGainSlider()->maximum(), 20);

    // Slider 20 gives a gain of 2.0 and the label "2.0x".
    audio.micGainSlider()->setValue(20);
    EXPECT_FLOAT_EQ(m_vm->sources().micVolume(), 2.0f);
    EXPECT_FLOAT_EQ(m_recorder->micGain, 2.0f);
    EXPECT_EQ(audio.micGainText()->text(), "2.0x");
    audio.systemGainSlider()->setValue(12);
    EXPECT_FLOAT_EQ(m_vm->sources().sysVolume(), 1.2f);
    EXPECT_FLOAT_EQ(m_recorder->sysGain, 1.2f);
    // EXPECT_NEAR is used because 1.2f widened to a double is about 1.2000000477, not exactly 1.2.
    EXPECT_NEAR(m_settings->value(SettingsKeys::sysVolume).toDouble(), 1.2, 1e-6);

    // The echo guard starts on, so one click turns it off in the view model, in the recorder fake
    // and in the store.
    audio.echoGuardSwitch()->click();
    EXPECT_FALSE(m_vm->sources().isEchoGuardEnabled());
    EXPECT_FALSE(m_recorder->echoGuard);
    EXPECT_FALSE(m_settings->value(SettingsKeys::echoGuardEnabled).toBool());

    // Changes made in the source bar show here too.
    m_vm->sources().setMicVolume(0.7f);
    m_vm->sources().setIsEchoGuardEnabled(true);
    settle();
    EXPECT_EQ(audio.micGainText()->text(), "0.7x");
    EXPECT_EQ(audio.micGainSlider()->value(), 7);
    EXPECT_TRUE(audio.echoGuardSwitch()->isChecked());
}

// The picker's rows follow the device list, and a choice made in it changes only the view model's
// selected microphone, without storing it.
TEST_F(SettingsWindow, MicrophonePickerFollowsTheDeviceList)
{
    open(SettingsTab::audio);
    QComboBox* picker = section<AudioSection>().micPicker();
    EXPECT_EQ(rows(picker), (QStringList{"Built-in", "USB Mic"}));
    EXPECT_EQ(picker->currentText(), "Built-in");
    // Emitting activated acts like a user's choice; setCurrentIndex would not emit it.
    picker->activated(1);
    EXPECT_EQ(m_vm->sources().selectedMicID(), "usb");
    // The choice lasts for this run only.
    EXPECT_FALSE(storedSettings().contains("usb"));

    // After a device is added, USB Mic stays selected even though the rows were rebuilt.
    m_devices->mics.append({QStringLiteral("headset"), QStringLiteral("Headset"), false});
    Q_EMIT m_devices->availableMicsChanged();
    settle();
    EXPECT_EQ(rows(picker), (QStringList{"Built-in", "USB Mic", "Headset"}));
    EXPECT_EQ(picker->currentText(), "USB Mic");

    // With no devices left, the picker is empty and has no current row (-1).
    m_devices->mics.clear();
    Q_EMIT m_devices->availableMicsChanged();
    settle();
    EXPECT_EQ(picker->count(), 0);
    EXPECT_EQ(picker->currentIndex(), -1);
}

// The pickers store tags, not row texts, and a format chosen elsewhere is shown here.
TEST_F(SettingsWindow, RecapFormatAndLanguagePickersStoreTheirTags)
{
    m_settings->setValue(SettingsKeys::lastRecordingType, QStringLiteral("standup"));
    open(SettingsTab::ai);
    auto& ai = section<AiSection>();
    // A stored format that names no type shows no selection.
    EXPECT_EQ(ai.recapFormatPicker()->currentIndex(), -1);
    // Row 4 is Lecture, so the stored tag becomes "lecture" and the recorder's active type becomes
    // lecture too.
    ai.recapFormatPicker()->activated(4);
    EXPECT_EQ(m_settings->value(SettingsKeys::lastRecordingType).toString(), "lecture");
    EXPECT_EQ(m_vm->recorder().activeRecordingType(), RecordingType::lecture);

    ai.languagePicker()->activated(2);
    EXPECT_EQ(m_settings->value(SettingsKeys::whisperLanguage).toString(), "it");

    ai.autoTranscribeSwitch()->click();
    EXPECT_FALSE(m_settings->value(SettingsKeys::autoTranscribe).toBool());
    ai.autoRecapSwitch()->click();
    EXPECT_FALSE(m_settings->value(SettingsKeys::autoGenerateRecap).toBool());

    // Chosen while recording, in the live pane: shown here.
    m_vm->recorder().setActiveRecordingType(RecordingType::interview);
    settle();
    EXPECT_EQ(ai.recapFormatPicker()->currentData().toString(), "interview");
}

// The path label carries the full folder in its tooltip. The count label chooses between singular
// and plural, "1 recording" and "0 recordings", and follows deletions from the library.
TEST_F(SettingsWindow, StorageShowsTheFolderAndCountsTheRecordings)
{
    seedLibrary({makeRecording(QStringLiteral("One"), 5)});
    open(SettingsTab::storage);
    auto& storage = section<StorageSection>();
    EXPECT_EQ(storage.pathText()->toolTip(), m_services.folder);
    EXPECT_EQ(storage.countText()->text(), "1 recording saved");
    EXPECT_EQ(storage.showFolderButton()->text(), "Show in File Manager");
    storage.showFolderButton()->click();
    EXPECT_EQ(m_services.shownFolders, QStringList{m_services.folder});

    m_vm->library().deleteRecording(m_vm->library().recordings().first());
    settle();
    EXPECT_EQ(storage.countText()->text(), "0 recordings saved");
}

// Opens a new view on each tab. Each widget that tabStops returns must appear in the chain that
// tabChain returns, as must every tab button and Done.
TEST_F(SettingsWindow, TabVisitsTheTabsEveryControlAndDoneOnEachPage)
{
    using namespace KeyboardWalk;
    for (const SettingsTab tab : SettingsRules::allTabs()) {
        SettingsView& view = open(tab);
        // The window must be active for the focus chain to be walked.
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        const QList<QWidget*> chain = tabChain(&view);
        for (QWidget* stop : tabStops(&view))
            EXPECT_TRUE(chain.contains(stop)) << SettingsRules::rawValue(tab).toStdString() << ": never reached "
                                              << describe(stop).toStdString();
        for (const SettingsTab other : SettingsRules::allTabs())
            EXPECT_TRUE(chain.contains(view.tabButton(other)));
        EXPECT_TRUE(chain.contains(view.doneButton()));
    }
}

// Space on a focused tab button selects its tab. Escape emits doneRequested both from that button
// and from the window itself.
TEST_F(SettingsWindow, TabsTakeTheKeyboardAndEscapeCloses)
{
    SettingsView& view = open();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    SettingsTabButton* audio = view.tabButton(SettingsTab::audio);
    audio->setFocus(Qt::TabFocusReason);
    QTest::keyClick(audio, Qt::Key_Space);
    settle();
    EXPECT_EQ(view.selectedTab(), SettingsTab::audio);

    QSignalSpy done(&view, &SettingsView::doneRequested);
    QTest::keyClick(audio, Qt::Key_Escape);
    EXPECT_EQ(done.size(), 1);
    // Clearing the focus sends the second Escape to the view rather than to a child.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(done.size(), 2);
}

// On every tab, each tab stop has an accessible name. Every tab button reports the PageTab role,
// is selected only for the open tab, and is named by its tab's raw value.
TEST_F(SettingsWindow, ControlsAreNamedAndTabsAreReadAsTabs)
{
    using namespace KeyboardWalk;
    for (const SettingsTab tab : SettingsRules::allTabs()) {
        SettingsView& view = open(tab);
        for (QWidget* stop : tabStops(&view))
            EXPECT_FALSE(accessibleName(stop).isEmpty()) << describe(stop).toStdString();
        for (const SettingsTab other : SettingsRules::allTabs()) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view.tabButton(other));
            EXPECT_EQ(face->role(), QAccessible::PageTab);
            EXPECT_EQ(face->state().selected, other == tab);
            EXPECT_EQ(face->text(QAccessible::Name), SettingsRules::rawValue(other));
        }
    }
    // The name keeps the ampersand exactly as it is shown.
    EXPECT_EQ(accessibleName(m_view->tabButton(SettingsTab::ai)), QStringLiteral("AI & Recap"));
}

TEST_F(SettingsWindow, PickersAreNamedByTheirLabelsAndGainsReadAsShown)
{
    // A picker must report the ComboBox role, the given name, and its current text as its value.
    const auto expectPicker = [](QComboBox* picker, const QString& name) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(picker);
        EXPECT_EQ(face->role(), QAccessible::ComboBox) << name.toStdString();
        EXPECT_EQ(face->text(QAccessible::Name), name);
        EXPECT_EQ(face->text(QAccessible::Value), picker->currentText()) << name.toStdString();
    };
    open(SettingsTab::ai);
    auto& ai = section<AiSection>();
    EXPECT_EQ(ai.languagePicker()->currentText(), "Auto-Detect (Multilingual)");
    expectPicker(ai.languagePicker(), "Transcription Language");
    expectPicker(ai.recapFormatPicker(), "Default Recap Format");
    // After the selection changes, the reported value follows the new text.
    ai.languagePicker()->setCurrentIndex(2);
    expectPicker(ai.languagePicker(), "Transcription Language");
    // The label on screen points at its picker too.
    bool labelled = false;
    // At least one label on the page must have the language picker as its buddy.
    for (QLabel* label : ai.findChildren<QLabel*>())
        labelled |= label->buddy() == ai.languagePicker();
    EXPECT_TRUE(labelled);

    QTest::mouseClick(m_view->tabButton(SettingsTab::audio), Qt::LeftButton);
    auto& audio = section<AudioSection>();
    expectPicker(audio.micPicker(), "Default Microphone");
    // The gain reads "1.4x" on screen, so its value is 1.4 within the gain's range.
    QAccessibleInterface* gain = QAccessible::queryAccessibleInterface(audio.micGainSlider());
    ASSERT_NE(gain->valueInterface(), nullptr);
    EXPECT_DOUBLE_EQ(gain->valueInterface()->currentValue().toDouble(), 1.4);
    EXPECT_DOUBLE_EQ(gain->valueInterface()->minimumValue().toDouble(), SettingsRules::micGainRange().minimum);
    EXPECT_DOUBLE_EQ(gain->valueInterface()->maximumValue().toDouble(), SettingsRules::micGainRange().maximum);
    EXPECT_EQ(gain->text(QAccessible::Value), "1.4x");
    // Setting 2.0 through accessibility moves the slider, the label and the recorder fake, just as
    // a drag would.
    gain->valueInterface()->setCurrentValue(2.0);
    EXPECT_EQ(audio.micGainText()->text(), "2.0x");
    EXPECT_FLOAT_EQ(m_recorder->micGain, 2.0f);
}

// For each tab, the scroll bar is visible exactly when the page's minimum height hint is taller
// than the viewport.
TEST_F(SettingsWindow, AScrollBarShowsOnlyWhenThePageIsTallerThanTheWindow)
{
    for (const SettingsTab tab : SettingsRules::allTabs()) {
        SettingsView& view = open(tab);
        auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("settingsScrollArea"));
        ASSERT_NE(scroll, nullptr);
        const bool overflows = scroll->widget()->minimumSizeHint().height() > scroll->viewport()->height();
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), overflows) << SettingsRules::rawValue(tab).toStdString();
    }
}
