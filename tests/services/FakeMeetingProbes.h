#pragma once

#include "services/meetings/AudioInputProbe.h"
#include "services/meetings/RunningApplicationsProvider.h"
#include "services/meetings/WindowListProvider.h"

#include <QThread>

#include <algorithm>
#include <atomic>

// Window list, running applications and microphone state set by the test.
class FakeWindowList : public WindowListProvider {
public:
    std::optional<QList<MeetingWindow>> windows() override
    {
        ++calls;
        return list;
    }

    std::optional<QList<MeetingWindow>> list = QList<MeetingWindow>{};
    int calls = 0;
};

// Window lists from a script, one answer per call (the last one repeated),
// each after its delay: the list of a loaded machine or a slow display.
class ScriptedWindowList : public WindowListProvider {
public:
    struct Answer {
        int delayMs = 0;
        QList<MeetingWindow> windows;
    };

    explicit ScriptedWindowList(QList<Answer> script)
        : m_script(std::move(script))
    {
    }

    std::optional<QList<MeetingWindow>> windows() override
    {
        const Answer& answer = m_script.at(std::min<qsizetype>(calls++, m_script.size() - 1));
        gathering = true;
        QThread::msleep(answer.delayMs);
        gathering = false;
        return answer.windows;
    }

    std::atomic<int> calls = 0;
    std::atomic<bool> gathering = false;

private:
    const QList<Answer> m_script;
};

class FakeRunningApplications : public RunningApplicationsProvider {
public:
    QList<RunningApplication> runningApplications() override { return applications; }

    QList<RunningApplication> applications;
};

class FakeAudioInputs : public AudioInputProbe {
    Q_OBJECT
public:
    QSet<QString> activeAudioInputBundleIDs() override { return capturing; }
    bool isDefaultMicRunning(bool excludingOwnStreams) override
    {
        return micUsedByOthers || (micUsedByUs && !excludingOwnStreams);
    }

    void announceMicChange() { Q_EMIT defaultMicStateChanged(); }
    int listeners() const { return receivers(SIGNAL(defaultMicStateChanged())); }

    QSet<QString> capturing; // identifiers of other applications capturing audio
    bool micUsedByOthers = false;
    bool micUsedByUs = false;
};
