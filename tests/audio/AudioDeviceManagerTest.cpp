/*
 * Tests how AudioDeviceManager lists a sound server's capture sources, keeps the user's chosen
 * microphone, and falls back when that choice disappears. The test server starts with test_mic as
 * its default source. Each test builds its own manager and loads temporary modules through
 * TemporaryModule. TestEnvironment::waitUntil then turns the event loop until the manager's list
 * catches up with server events. The helpers lists and find only read availableMics. Tests that
 * change the server's default are skipped when sharedConnectionFollowsDefaults reports that the
 * shared connection does not see such changes.
 */
#include "audio/AudioDeviceManager.h"

#include "platform/pulse/PulseContext.h"

#include "support/PulseTestTools.h"
#include "support/SharedConnectionDefaults.h"
#include "support/TemporaryModule.h"
#include "support/TestEnvironment.h"

#include <QSignalBlocker>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>

#include <gtest/gtest.h>

using namespace PulseTestTools;

namespace {

// True when any listed device has exactly this id; the match is on the whole string, so "usb_mic"
// never matches "usb_mic.monitor".
bool lists(const AudioDeviceManager& manager, const QString& id)
{
    const auto& mics = manager.availableMics();
    return std::any_of(mics.begin(), mics.end(), [&](const AudioDevice& d) { return d.id == id; });
}

// Returns a copy of the first device with this id, or nullopt; the tests dereference the result
// only after an assertion or wait has shown the id is listed.
std::optional<AudioDevice> find(const AudioDeviceManager& manager, const QString& id)
{
    for (const AudioDevice& device : manager.availableMics())
        if (device.id == id)
            return device;
    return std::nullopt;
}

// Loads a microphone that exists for one test; the test microphone is the
// default again afterwards.
class ExtraMicrophone : public TemporaryModule {
public:
    // The source's id is the given name and its display name is that name plus "_Device", so
    // usb_mic shows as usb_mic_Device, as the second test checks.
    explicit ExtraMicrophone(const QString& name)
        : TemporaryModule(nullSource(name, name + QStringLiteral("_Device")),
                          {QStringLiteral("set-default-source"), QStringLiteral("test_mic")})
    {
    }
};

} // namespace

TEST(AudioDeviceManager, ListsMicrophonesButNeverMonitors)
{
    AudioDeviceManager manager;
    // Filled before the constructor returns.
    ASSERT_TRUE(lists(manager, QStringLiteral("test_mic")));
    // With no choice made yet, the selection starts on the server's default, test_mic.
    EXPECT_EQ(manager.selectedMicID(), QStringLiteral("test_mic"));
    const AudioDevice mic = *find(manager, QStringLiteral("test_mic"));
    EXPECT_EQ(mic.name, QStringLiteral("Test_Microphone"));
    EXPECT_TRUE(mic.isDefault);
    // Monitors of outputs are capture sources whose ids end in ".monitor"; none may appear among
    // the microphones.
    for (const AudioDevice& device : manager.availableMics())
        EXPECT_FALSE(device.id.endsWith(QStringLiteral(".monitor"))) << device.id.toStdString();

    // A new output brings a monitor, which is no microphone.
    QSignalSpy changes(&manager, &AudioDeviceManager::availableMicsChanged);
    TemporaryModule sink(QStringLiteral("module-null-sink"), {QStringLiteral("sink_name=extra_out")});
    // The predicate never holds, so this only turns the event loop for 300 ms, giving any server
    // events time to reach the manager before the checks.
    TestEnvironment::waitUntil([] { return false; }, 300);
    EXPECT_FALSE(lists(manager, QStringLiteral("extra_out.monitor")));
    // The list stays the same after filtering, so availableMicsChanged must not be emitted at all.
    EXPECT_EQ(changes.count(), 0) << "nothing new, nothing announced";
}

TEST(AudioDeviceManager, FollowsMicrophonesComingAndGoing)
{
    AudioDeviceManager manager;
    ExtraMicrophone usb(QStringLiteral("usb_mic"));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return lists(manager, QStringLiteral("usb_mic")); }, 2000));
    EXPECT_EQ(find(manager, QStringLiteral("usb_mic"))->name, QStringLiteral("usb_mic_Device"));
    // usb_mic was loaded without becoming the server default, so it is listed with isDefault
    // false.
    EXPECT_FALSE(find(manager, QStringLiteral("usb_mic"))->isDefault);

    // The user's pick stays while another microphone arrives.
    manager.setSelectedMicID(QStringLiteral("usb_mic"));
    {
        ExtraMicrophone headset(QStringLiteral("headset_mic"));
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return lists(manager, QStringLiteral("headset_mic")); }, 2000));
        EXPECT_EQ(manager.selectedMicID(), QStringLiteral("usb_mic"));
    }
    // Leaving the block destroys headset, which unloads its module; the list must then drop the
    // device.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !lists(manager, QStringLiteral("headset_mic")); }, 2000));

    // The picked microphone goes away: back to the default.
    QSignalSpy selection(&manager, &AudioDeviceManager::selectedMicIDChanged);
    // Removing the selected microphone must move the selection back to the default, test_mic, with
    // exactly one selectedMicIDChanged.
    usb.remove();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !lists(manager, QStringLiteral("usb_mic")); }, 2000));
    EXPECT_EQ(manager.selectedMicID(), QStringLiteral("test_mic"));
    EXPECT_EQ(selection.count(), 1);
}

TEST(AudioDeviceManager, FollowsTheDefaultWithoutMovingTheChoice)
{
    if (!sharedConnectionFollowsDefaults())
        GTEST_SKIP() << frozenDefaultsReason;
    AudioDeviceManager manager;
    ExtraMicrophone usb(QStringLiteral("usb_mic"));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return lists(manager, QStringLiteral("usb_mic")); }, 2000));
    // The default moves to usb_mic; the list must mark usb_mic as default and test_mic as not,
    // while both the selection and selectedMicDevice stay on test_mic.
    pactl({QStringLiteral("set-default-source"), QStringLiteral("usb_mic")});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return find(manager, QStringLiteral("usb_mic"))->isDefault; }, 2000));
    EXPECT_FALSE(find(manager, QStringLiteral("test_mic"))->isDefault);
    EXPECT_EQ(manager.selectedMicID(), QStringLiteral("test_mic"));
    EXPECT_EQ(manager.selectedMicDevice()->id, QStringLiteral("test_mic"));
}

TEST(AudioDeviceManager, FallsBackToTheFirstWhenNoMicrophoneIsDefault)
{
    if (!sharedConnectionFollowsDefaults())
        GTEST_SKIP() << frozenDefaultsReason;
    AudioDeviceManager manager;
    ExtraMicrophone usb(QStringLiteral("usb_mic"));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return lists(manager, QStringLiteral("usb_mic")); }, 2000));
    manager.setSelectedMicID(QStringLiteral("usb_mic"));
    // With a monitor as the server's default, no listed device is the default.
    pactl({QStringLiteral("set-default-source"), QStringLiteral("test_sink.monitor")});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !find(manager, QStringLiteral("test_mic"))->isDefault; }, 2000));
    // With no listed default, losing the selected usb_mic falls back to the first listed
    // microphone; test_mic is still listed, so first() has an element.
    usb.remove();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !lists(manager, QStringLiteral("usb_mic")); }, 2000));
    EXPECT_EQ(manager.selectedMicID(), manager.availableMics().first().id);
}

TEST(AudioDeviceManager, AnUnlistedChoiceStaysUntilTheNextRefresh)
{
    AudioDeviceManager manager;
    // An unlisted id is stored as given. Meanwhile selectedMicDevice resolves to the default, and
    // the next refreshDevices replaces the choice with test_mic.
    manager.setSelectedMicID(QStringLiteral("no_such_mic"));
    EXPECT_EQ(manager.selectedMicID(), QStringLiteral("no_such_mic"));
    // Meanwhile recording uses the default microphone.
    ASSERT_TRUE(manager.selectedMicDevice().has_value());
    EXPECT_EQ(manager.selectedMicDevice()->id, QStringLiteral("test_mic"));
    manager.refreshDevices();
    EXPECT_EQ(manager.selectedMicID(), QStringLiteral("test_mic"));
}

TEST(AudioDeviceManager, RecordsFromTheServerWhileTheListIsBehind)
{
    if (!sharedConnectionFollowsDefaults())
        GTEST_SKIP() << frozenDefaultsReason;
    // Asks the server itself, without turning the event loop, so the
    // manager's list stays as it was. PipeWire's service brings each
    // connection its news on its own, pactl's before another's: ask over the
    // connection the manager asks.
    PulseContext& pulse = PulseContext::shared();
    AudioDeviceManager manager;
    ExtraMicrophone usb(QStringLiteral("usb_mic"));
    // PulseContext::wait blocks for the server's reply on the shared connection; the test waits
    // until that connection itself reports usb_mic.
    ASSERT_TRUE(serverSays([&] { return PulseContext::wait(pulse.source(QStringLiteral("usb_mic"))).has_value(); }, 15000));

    struct Case {
        const char* name;
        const char* choice;
        const char* serverDefault;
        const char* recorded; // nullptr: no microphone
    };
    // Expected results per case. First: choice usb_mic, known to the server but not listed, with
    // test_mic as default, records usb_mic with isDefault false. Second: unknown choice with
    // default usb_mic records usb_mic with isDefault true. Third: unknown choice with a monitor as
    // default records nothing.
    for (const Case& c : {Case{"a choice the list lacks", "usb_mic", "test_mic", "usb_mic"},
                          Case{"an unknown choice, a default the list lacks", "no_such_mic", "usb_mic", "usb_mic"},
                          Case{"an unknown choice, a monitor as the default", "no_such_mic", "test_sink.monitor",
                               nullptr}}) {
        SCOPED_TRACE(c.name);
        const QString serverDefault = QString::fromLatin1(c.serverDefault);
        pactl({QStringLiteral("set-default-source"), serverDefault});
        ASSERT_TRUE(serverSays([&] { return PulseContext::wait(pulse.serverInfo()).defaultSourceName == serverDefault; }, 15000));
        manager.setSelectedMicID(QString::fromLatin1(c.choice));
        const std::optional<AudioDevice> device = manager.selectedMicDevice();
        if (c.recorded) {
            ASSERT_TRUE(device.has_value());
            EXPECT_EQ(device->id, QString::fromLatin1(c.recorded));
            // isDefault must follow the server's default at lookup time, not the stale list.
            EXPECT_EQ(device->isDefault, device->id == serverDefault);
        } else {
            EXPECT_FALSE(device.has_value()) << device->id.toStdString();
        }
    }
    // No event loop ran during the cases, so the list must never have picked up usb_mic.
    EXPECT_FALSE(lists(manager, QStringLiteral("usb_mic"))) << "the list was behind throughout";
}

TEST(AudioDeviceManager, ThePollFindsNewDevicesWithoutEvents)
{
    AudioDeviceManager manager;
    QSignalSpy changes(&manager, &AudioDeviceManager::availableMicsChanged);
    // Only the poll's own questions reach the manager.
    const QSignalBlocker noEvents(&PulseContext::shared());
    ExtraMicrophone usb(QStringLiteral("usb_mic"));
    // checkDevicesChanged only sends a query; its answer is applied later, when the event loop
    // delivers it.
    manager.checkDevicesChanged();
    EXPECT_FALSE(lists(manager, QStringLiteral("usb_mic"))) << "the answer is applied when it arrives";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return lists(manager, QStringLiteral("usb_mic")); }, 2000));
    EXPECT_EQ(changes.count(), 1);
    // Nothing new: nothing announced.
    manager.checkDevicesChanged();
    TestEnvironment::waitUntil([] { return false; }, 300);
    EXPECT_EQ(changes.count(), 1);
}

TEST(AudioDeviceManager, AnAnswerOvertakenByALaterReadIsDropped)
{
    AudioDeviceManager manager;
    ExtraMicrophone usb(QStringLiteral("usb_mic"));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return lists(manager, QStringLiteral("usb_mic")); }, 2000));
    const QSignalBlocker noEvents(&PulseContext::shared());
    // Asked while the microphone is there; read again, waiting, once it is gone.
    manager.checkDevicesChanged();
    usb.remove();
    // PipeWire drops the node a moment after pactl returns; wait for the
    // server without running the event loop, so the first answer stays queued.
    for (int tries = 0; tries < 100 && pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")})
                                           .contains(QStringLiteral("usb_mic"));
         ++tries)
        QThread::msleep(20);
    // refreshDevices updates the list at once, since the assertion below sees usb_mic gone without
    // turning the event loop.
    manager.refreshDevices();
    ASSERT_FALSE(lists(manager, QStringLiteral("usb_mic")));
    // Turning the loop now delivers the older queued answer; the manager must drop it, or usb_mic
    // would reappear.
    TestEnvironment::waitUntil([] { return false; }, 300);
    EXPECT_FALSE(lists(manager, QStringLiteral("usb_mic")));
}
