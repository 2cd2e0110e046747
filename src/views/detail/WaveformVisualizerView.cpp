#include "views/detail/WaveformVisualizerView.h"

#include "common/Settings.h"
#include "engines/recap/RecapEngine.h"
#include "engines/speech/WhisperEngine.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/ProcessingRuns.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/RecordingViewModel.h"
#include "viewmodels/TrimSession.h"
#include "views/common/FocusHandover.h"
#include "views/common/FocusSuccessor.h"
#include "views/detail/DetailHeader.h"
#include "views/detail/DetailTabPicker.h"
#include "views/detail/EmptyWaveformView.h"
#include "views/detail/LiveRecordingWaveformView.h"
#include "views/detail/PlaybackWaveformView.h"
#include "views/detail/RecapContentView.h"
#include "views/detail/TranscriptContentView.h"
#include "views/detail/TrimBar.h"
#include "views/detail/TrimHandle.h"
#include "views/detail/TrimOverlay.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using DetailAreaRules::Pane;

namespace {

DetailAreaRules::Tab ruleTab(DetailViewTab tab)
{
    switch (tab) {
    case DetailViewTab::waveform:
        return DetailAreaRules::Tab::waveform;
    case DetailViewTab::transcript:
        return DetailAreaRules::Tab::transcript;
    case DetailViewTab::recap:
        break;
    }
    return DetailAreaRules::Tab::recap;
}

} // namespace

WaveformVisualizerView::WaveformVisualizerView(RecordingViewModel& vm, QWidget* parent)
    : WaveformVisualizerView(vm, Services{}, parent)
{
}

WaveformVisualizerView::WaveformVisualizerView(RecordingViewModel& vm, Services services, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_whisper(services.whisper ? *services.whisper : WhisperEngine::shared())
    , m_recapEngine(services.recap ? *services.recap : RecapEngine::shared())
    , m_settings(services.settings ? *services.settings : Settings::shared())
    , m_header(new DetailHeader(vm.library(), vm.processing(), vm.trim()))
    , m_picker(new DetailTabPicker)
    , m_panes(new QStackedWidget)
    , m_empty(new EmptyWaveformView)
    , m_transcript(new TranscriptContentView(vm, m_whisper))
    , m_recap(new RecapContentView(vm, m_recapEngine))
{
    setObjectName(QStringLiteral("waveformVisualizerView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(24, 12, 24, 4);
    top->addWidget(m_header);
    top->addStretch(1);
    top->addWidget(m_picker);
    column->addLayout(top);
    column->addWidget(m_panes, 1);

    m_panes->addWidget(m_empty);
    m_panes->addWidget(m_transcript);
    m_panes->addWidget(m_recap);

    connect(m_picker, &DetailTabPicker::tabChosen, &m_vm.library(), &LibraryViewModel::setActiveDetailTab);
    connect(&m_vm.recorder(), &RecorderViewModel::recorderStateChanged, this, &WaveformVisualizerView::refresh);
    for (auto signal : {&LibraryViewModel::activeDetailTabChanged, &LibraryViewModel::selectedRecordingChanged,
                        &LibraryViewModel::isPlayingEnhancedChanged})
        connect(&m_vm.library(), signal, this, &WaveformVisualizerView::refresh);
    // Before the header hides the control that opened trim mode.
    connect(&m_vm.trim(), &TrimSession::isTrimmingActiveChanged, this, &WaveformVisualizerView::trimModeChanging);
    connect(&m_vm.trim(), &TrimSession::isTrimmingActiveChanged, this, &WaveformVisualizerView::refresh);
    connect(&m_vm.processing(), &ProcessingRuns::enhancingRecordingIDsChanged, this, &WaveformVisualizerView::refresh);

    // A control of the area that goes leaves the keyboard in the area, on the
    // chosen tab; Trim on the range's start, trim mode's controls on the
    // control that opened it.
    FocusSuccessor::set(this, [this] {
        return QList<QWidget*>{static_cast<QWidget*>(m_picker->button(m_vm.library().activeDetailTab()))};
    });
    FocusSuccessor::set(m_header->trimButton(), [this] { return QList<QWidget*>{startHandle()}; });
    FocusSuccessor::set(m_header->trimmingForm(), [this] { return afterTrimControls(); });
    refresh();
}

void WaveformVisualizerView::trimModeChanging()
{
    if (!m_vm.trim().isTrimmingActive())
        return;
    QWidget* opener = window()->focusWidget();
    m_trimOpener = opener;
    // The row's menu leaves the keyboard on the list, which stays: it moves on
    // to the range as the Trim button's does when that goes.
    if (qobject_cast<QAbstractItemView*>(opener)) {
        if (FocusHandover* handover = FocusHandover::of(this))
            handover->moveTo([this] { return QList<QWidget*>{startHandle()}; });
    }
}

QWidget* WaveformVisualizerView::startHandle() const
{
    return m_playback ? m_playback->trimOverlay()->handle(TrimOverlay::Handle::start) : nullptr;
}

QList<QWidget*> WaveformVisualizerView::afterTrimControls() const
{
    // While the cut runs its Cancel stays, in the place of the preview and save.
    QList<QWidget*> next;
    if (m_playback)
        next.append(m_playback->trimBar()->cancelButton());
    next.append(m_trimOpener);
    next.append(m_header->trimButton());
    return next;
}

QWidget* WaveformVisualizerView::currentPane() const
{
    return m_panes->currentWidget();
}

void WaveformVisualizerView::refresh()
{
    const std::optional<RecordingItem>& selected = m_vm.library().selectedRecording();
    DetailAreaRules::Input input;
    input.recorderState = m_vm.recorder().recorderState();
    input.activeTab = ruleTab(m_vm.library().activeDetailTab());
    input.hasSelection = selected.has_value();
    input.isTrimmingActive = m_vm.trim().isTrimmingActive();
    input.hasEnhancedFile = selected && selected->enhancedFileName.has_value();
    input.isEnhancing = selected && m_vm.processing().enhancingRecordingIDs().contains(selected->id);
    m_layout = DetailAreaRules::layout(input);

    m_header->present(m_layout, selected, m_vm.library().isPlayingEnhanced());
    m_picker->setVisible(m_layout.showsTabPicker);
    m_picker->setTab(m_vm.library().activeDetailTab());
    // The keyboard leaves a page going out before the swap, in one step. A
    // cut saved as new selects its recording before trim mode ends and Trim,
    // which takes the keyboard, shows: the swap waits for that, one turn at most.
    FocusHandover* handover = FocusHandover::of(this);
    if (!keepsCurrentPage(m_layout.pane) && handover && !handover->leavePage(currentPane()) && !m_swapWaits) {
        m_swapWaits = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                refresh();
                m_swapWaits = false;
            },
            Qt::QueuedConnection);
        return;
    }
    showPane(m_layout.pane);
}

bool WaveformVisualizerView::keepsCurrentPage(Pane pane) const
{
    const QWidget* current = m_panes->currentWidget();
    switch (pane) {
    case Pane::live:
        return m_live && current == m_live;
    case Pane::empty:
        return current == m_empty;
    case Pane::playback: {
        const std::optional<RecordingItem>& selected = m_vm.library().selectedRecording();
        return selected && m_playback && current == m_playback
            && (m_playback->recordingId() == selected->id || m_playback->isIdle());
    }
    case Pane::transcript:
        return current == m_transcript;
    case Pane::recap:
        return current == m_recap;
    }
    return false;
}

void WaveformVisualizerView::showPane(Pane pane)
{
    // The live pane lives only while a recording runs; a stored recording's
    // pane while stored recordings are shown. Another selection reuses it
    // when it is idle (building one costs the window a frame), else a fresh
    // one drops what was under way.
    QList<QWidget*> retired;
    if (pane != Pane::live && m_live)
        retired.append(std::exchange(m_live, nullptr));
    const std::optional<RecordingItem>& selected = m_vm.library().selectedRecording();
    const bool showsPlayback = pane == Pane::playback && selected && m_playback;
    if (showsPlayback && m_playback->recordingId() != selected->id && m_playback->isIdle())
        m_playback->showRecording(*selected);
    if (m_playback && !(showsPlayback && m_playback->recordingId() == selected->id))
        retired.append(std::exchange(m_playback, nullptr));

    switch (pane) {
    case Pane::live:
        if (!m_live) {
            m_live = new LiveRecordingWaveformView(m_vm.recorder(), m_settings);
            m_panes->addWidget(m_live);
        }
        m_panes->setCurrentWidget(m_live);
        break;
    case Pane::empty:
        m_panes->setCurrentWidget(m_empty);
        break;
    case Pane::playback:
        if (!m_playback) {
            m_playback = new PlaybackWaveformView(m_vm.library(), m_vm.trim(), *selected, m_vm.playerManager());
            for (QWidget* trimControls : {static_cast<QWidget*>(m_playback->trimOverlay()),
                                          static_cast<QWidget*>(m_playback->trimBar())})
                FocusSuccessor::set(trimControls, [this] { return afterTrimControls(); });
            m_panes->addWidget(m_playback);
        }
        m_panes->setCurrentWidget(m_playback);
        break;
    case Pane::transcript:
        m_panes->setCurrentWidget(m_transcript);
        break;
    case Pane::recap:
        m_panes->setCurrentWidget(m_recap);
        break;
    }
    // Taken out only once the new pane is current: a stack that loses its
    // current page first shows (lays out and polishes) the next one in line.
    for (QWidget* old : retired) {
        m_panes->removeWidget(old);
        old->deleteLater();
    }
}
