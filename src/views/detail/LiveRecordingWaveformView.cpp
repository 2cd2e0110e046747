/*
 * Shows a recording in progress: a state dot with a spaced word, the recording's title, a large
 * timer, a strip of live bars and the recap format section, all centred between two stretches.
 * Each recorder signal refreshes only its own part, and a settings change to the recap key shows
 * or hides the format section. The constructor runs each refresh once, so the view matches the
 * recorder before any signal arrives.
 */
#include "views/detail/LiveRecordingWaveformView.h"

#include "common/Settings.h"
#include "common/SettingsKeys.h"
#include "common/SettingsTable.h"
#include "viewmodels/RecorderViewModel.h"
#include "views/common/Accessibility.h"
#include "views/common/ElidedLabel.h"
#include "views/common/TimerLabel.h"
#include "views/detail/LiveBarStrip.h"
#include "views/detail/RecapFormatSection.h"
#include "views/detail/StateDot.h"
#include "views/logic/LiveWaveformRules.h"
#include "views/logic/TimeTexts.h"
#include "views/style/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

LiveRecordingWaveformView::LiveRecordingWaveformView(RecorderViewModel& recorder, Settings& settings, QWidget* parent)
    : QWidget(parent)
    , m_recorder(recorder)
    , m_settings(settings)
    , m_dot(new StateDot)
    , m_word(new QLabel)
    , m_title(new ElidedLabel)
    , m_timer(new TimerLabel)
    , m_strip(new LiveBarStrip)
    , m_format(new RecapFormatSection(recorder))
{
    setObjectName(QStringLiteral("liveRecordingWaveformView"));
    m_word->setObjectName(QStringLiteral("liveStateWord"));
    m_title->setObjectName(QStringLiteral("liveTitle"));
    Accessibility::setRole(m_title, QAccessible::Heading);
    m_timer->setObjectName(QStringLiteral("liveTimer"));

    // The state word is bold with 1.5 pixels between letters and set as plain text.
    QFont wordFont = Style::font(13, TextWeight::bold);
    wordFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    m_word->setFont(wordFont);
    m_word->setTextFormat(Qt::PlainText);
    m_title->setFont(Style::font(16, TextWeight::semibold));
    m_title->setAlignment(Qt::AlignCenter); // one line; a long title is cut
    QFont timerFont = Style::monospacedFont(48, TextWeight::regular);
    // Weight is set after the monospaced font is made, so the timer is drawn light whatever weight
    // the font helper gave.
    timerFont.setWeight(QFont::Light);
    m_timer->setFont(timerFont);
    // On the pane's plain background: a tick redraws the digits alone.
    m_timer->setAttribute(Qt::WA_OpaquePaintEvent);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(20);
    column->addStretch(1);

    auto* status = new QVBoxLayout;
    status->setSpacing(8);
    auto* stateLine = new QHBoxLayout;
    stateLine->setSpacing(8);
    stateLine->addStretch(1);
    stateLine->addWidget(m_dot);
    stateLine->addWidget(m_word);
    stateLine->addStretch(1);
    status->addLayout(stateLine);
    status->addWidget(m_title);
    // Only as wide as its text, so a tick redraws that and nothing beside it.
    status->addWidget(m_timer, 0, Qt::AlignHCenter);
    column->addLayout(status);

    column->addWidget(m_strip);
    column->addWidget(m_format);
    column->addStretch(1);

    connect(&m_recorder, &RecorderViewModel::recorderStateChanged, this, &LiveRecordingWaveformView::refreshState);
    connect(&m_recorder, &RecorderViewModel::activeRecordingTitleChanged, this,
            &LiveRecordingWaveformView::refreshTitle);
    connect(&m_recorder, &RecorderViewModel::recordingDurationChanged, this, &LiveRecordingWaveformView::refreshTimer);
    connect(&m_recorder, &RecorderViewModel::liveWaveformPointsChanged, this,
            [this] { m_strip->setPoints(m_recorder.liveWaveformPoints()); });
    // Every settings change arrives here, so the key is checked and all others are ignored.
    connect(&m_settings, &Settings::valueChanged, this, [this](const QString& key) {
        if (key == SettingsKeys::autoGenerateRecap)
            refreshAutoRecap();
    });

    // Signals only report changes, so without these calls the view would stay blank until the
    // recorder next changed.
    refreshState();
    refreshTitle();
    refreshTimer();
    refreshAutoRecap();
    m_strip->setPoints(m_recorder.liveWaveformPoints());
}

QString LiveRecordingWaveformView::timerText() const
{
    return m_timer->text();
}

void LiveRecordingWaveformView::refreshState()
{
    // The rules turn the recorder state into the dot's colour, ring and pulse and the word.
    const LiveWaveformRules::StateLine line = LiveWaveformRules::stateLine(m_recorder.recorderState());
    m_dot->setLook(line.color, line.ring, line.ringScale, line.ringPulses);
    m_word->setText(line.word);
    QPalette p = m_word->palette();
    // The word takes the same colour as the dot.
    p.setColor(QPalette::WindowText, Style::color(line.color));
    m_word->setPalette(p);
}

void LiveRecordingWaveformView::refreshTitle()
{
    const std::optional<QString>& title = m_recorder.activeRecordingTitle();
    // A missing title and an empty one both hide the label, so no blank line is left above the
    // timer.
    const bool shows = title && !title->isEmpty();
    m_title->setVisible(shows);
    m_title->setText(title.value_or(QString()));
}

void LiveRecordingWaveformView::refreshTimer()
{
    m_timer->setText(TimeTexts::timer(m_recorder.recordingDuration()));
}

void LiveRecordingWaveformView::refreshAutoRecap()
{
    // The format section shows only while the setting for generating a recap on its own is on.
    m_format->setVisible(SettingsTable::isOn(m_settings, SettingsKeys::autoGenerateRecap));
}
