/*
 * Tests SoundServerHardwareProbe against the shared test sound server. One test sets the volume of
 * test_mic with pactl and polls until the probe reports the matching fraction. The other loads
 * temporary null sinks with chosen descriptions, makes each the default output and checks both the
 * probe's reported name and the headphone classification of that name. Because the server applies
 * changes asynchronously, every check polls with a timeout instead of reading once.
 */
#include "audio/SoundServerHardwareProbe.h"

#include "support/PulseTestTools.h"
#include "support/SharedConnectionDefaults.h"
#include "support/TemporaryModule.h"
#include "support/TestEnvironment.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace PulseTestTools;

TEST(SoundServerHardwareProbe, ReadsTheInputVolumeSliderOfTheDefaultSource)
{
    SoundServerHardwareProbe probe;
    struct Case {
        const char* volume;
        float expected;
    };
    // The same probe throughout: a kept answer gives way once the server reports the change.
    for (const Case& c : {Case{"50%", 0.5f}, Case{"10%", 0.1f}, Case{"100%", 1.0f}}) {
        pactl({QStringLiteral("set-source-volume"), QStringLiteral("test_mic"), QString::fromLatin1(c.volume)});
        // Polls for up to 2000 ms and accepts a difference below 0.001, since the volume comes
        // back as a float fraction of the slider.
        EXPECT_TRUE(TestEnvironment::waitUntil(
            [&] {
                const std::optional<float> volume = probe.defaultInputVolume();
                return volume && std::abs(*volume - c.expected) < 0.001f;
            },
            2000))
            << c.volume;
    }
}

TEST(SoundServerHardwareProbe, NamesTheDefaultOutputForTheHeadphoneCheck)
{
    // Skipped when the shared connection does not follow default-device changes, because the test
    // relies on switching the default sink.
    if (!sharedConnectionFollowsDefaults())
        GTEST_SKIP() << frozenDefaultsReason;
    struct Case {
        const char* description;
        bool headphones;
    };
    SoundServerHardwareProbe probe;
    for (const Case& c : {Case{"AirPods Test", true}, Case{"Desk Speakers", false}}) {
        const QString description = QString::fromLatin1(c.description);
        TemporaryModule sink(QStringLiteral("module-null-sink"),
                             {QStringLiteral("sink_name=probe_out"),
                              QStringLiteral("sink_properties='device.description=\"%1\"'").arg(description)},
                             {QStringLiteral("set-default-sink"), QStringLiteral("test_sink")});
        pactl({QStringLiteral("set-default-sink"), QStringLiteral("probe_out")});
        std::optional<QString> name;
        // The result of waitUntil is ignored; the assertions below report the last name seen,
        // which makes a timeout show what the probe returned instead.
        TestEnvironment::waitUntil(
            [&] {
                name = probe.defaultOutputDeviceName();
                return name && name->contains(description);
            },
            2000);
        ASSERT_TRUE(name.has_value());
        EXPECT_TRUE(name->contains(description)) << name->toStdString();
        // Only the name decides the classification: "AirPods Test" must count as headphones, "Desk
        // Speakers" must not.
        EXPECT_EQ(AudioHardwareProbe::isHeadphonesName(*name), c.headphones) << c.description;
    }
}
