/*
 * Builds the bottom transport bar and keeps its buttons in step with the recorder, the library
 * selection and the player. Three zones share one row: a fixed-width left zone with the speed
 * menu, a centre cluster between two equal stretches, and a fixed-width right zone with Export.
 * Every centre button is created once, and refresh shows, enables and labels them from
 * TransportRules::layout, rerunning it on each recorder, selection or player change. Clicks call
 * the player, recorder or library directly; Record and Stop share recordPressed, which asks the
 * rules what a press means in the current state.
 */
#include "views/transport/TransportControlsView.h"

#include "viewmodels/collaborators/PlayerService.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/RecorderViewModel.h"
#include "views/common/Accessibility.h"
#include "views/common/FocusSuccessor.h"
#include "views/common/PlainButton.h"
#include "views/logic/TransportRules.h"
#include "views/style/Icons.h"
#include "views/style/Style.h"
#include "views/transport/RecordButton.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

// Width of both side zones; keeping them equal holds the centre cluster in the middle of the bar
// whatever the side zones contain.
constexpr int sideZoneWidth = 140;

// Copies one button's visibility, enabled state and tooltip from the rules; refresh sets a symbol
// separately where the look has one.
void apply(QWidget* button, const TransportRules::Button& look)
{
    button->setVisible(look.visible);
    button->setEnabled(look.enabled);
    button->setToolTip(look.tooltip);
}

} // namespace

TransportControlsView::TransportControlsView(LibraryViewModel& library, RecorderViewModel& recorder,
                                             PlayerService& player, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_recorder(recorder)
    , m_player(player)
{
    setObjectName(QStringLiteral("transportBar"));
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(24, 14, 24, 14);

    auto* left = new QWidget(this);
    left->setFixedWidth(sideZoneWidth);
    auto* leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(12);
    m_speed = new QToolButton(left);
    m_speed->setObjectName(QStringLiteral("speedMenu"));
    // InstantPopup opens the menu on any press, so the button has no action of its own.
    m_speed->setPopupMode(QToolButton::InstantPopup);
    m_speed->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_speed->setFocusPolicy(Qt::TabFocus);
    m_speed->setAccessibleName(QStringLiteral("Playback Speed"));
    // Read as a picker whose value is the speed it shows.
    Accessibility::markMenuButton(m_speed, true);
    // Fixed width, so a different speed label does not shift the zone; the spacer below has the
    // same width.
    m_speed->setFixedWidth(60);
    m_speed->setFont(Style::monospacedFont(12, TextWeight::bold));
    // Besides the colours, the style sheet hides the menu arrow, leaving only the speed text.
    m_speed->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: none; border-radius: 6px;"
                                          " padding: 4px 8px; } QToolButton::menu-indicator { image: none; width: 0px; }")
                               .arg(Style::css(Style::color(ColorRole::secondary)),
                                    Style::css(palette().color(QPalette::Base))));
    auto* speeds = new QMenu(m_speed);
    for (const auto& row : TransportRules::speedRows()) {
        // The rate is copied into the lambda, so each action keeps its own row's value; the label
        // follows through playbackRateChanged and refresh.
        const float rate = row.rate;
        speeds->addAction(row.text, this, [this, rate] { m_player.setRate(rate); });
    }
    m_speed->setMenu(speeds);
    // Takes the speed button's place whenever the menu is hidden, keeping the same 60 pixels
    // occupied.
    m_speedSpacer = new QWidget(left);
    m_speedSpacer->setFixedWidth(60);
    leftLayout->addWidget(m_speed);
    leftLayout->addWidget(m_speedSpacer);
    leftLayout->addStretch(1);
    bar->addWidget(left);
    // Equal stretches on both sides of the centre cluster split the spare room evenly.
    bar->addStretch(1);

    auto* centre = new QHBoxLayout;
    centre->setSpacing(24);
    m_skipBack = new PlainButton(QStringLiteral("gobackward.15"), 22, {ColorRole::primary}, QString(), this);
    m_playPause = new PlainButton(QStringLiteral("play.circle.fill"), 44, {ColorRole::primary}, QString(), this);
    m_skipForward = new PlainButton(QStringLiteral("goforward.15"), 22, {ColorRole::primary}, QString(), this);
    m_record = new RecordButton(this);
    m_pauseResume = new PlainButton(QStringLiteral("pause.circle.fill"), 28, {ColorRole::orange}, QString(), this);
    // Stop is a second RecordButton shown with the stop face; refresh changes its face while the
    // rules ask for a spinner.
    m_stop = new RecordButton(this);
    m_stop->setFace(RecordButton::Face::stop);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setFocusPolicy(Qt::TabFocus);
    m_done->setCursor(Qt::PointingHandCursor);
    m_done->setFont(Style::font(13, TextWeight::semibold));
    m_done->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px;"
                                         " padding: 6px 12px; } QPushButton:disabled { color: %3; }")
                              .arg(Style::css(Style::color(ColorRole::primary)),
                                   Style::css(Style::color(ColorRole::gray, 0.2)),
                                   Style::css(Style::color(ColorRole::secondary))));
    m_skipBack->setObjectName(QStringLiteral("skipBackButton"));
    m_playPause->setObjectName(QStringLiteral("playPauseButton"));
    m_skipForward->setObjectName(QStringLiteral("skipForwardButton"));
    m_record->setObjectName(QStringLiteral("recordButton"));
    m_pauseResume->setObjectName(QStringLiteral("pauseResumeButton"));
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_done->setObjectName(QStringLiteral("doneButton"));
    // All seven buttons join the centre in this fixed order, vertically centred; refresh decides
    // which are visible at any moment.
    for (QWidget* button : {static_cast<QWidget*>(m_skipBack), static_cast<QWidget*>(m_playPause),
                            static_cast<QWidget*>(m_skipForward), static_cast<QWidget*>(m_record),
                            static_cast<QWidget*>(m_pauseResume), static_cast<QWidget*>(m_stop),
                            static_cast<QWidget*>(m_done)})
        centre->addWidget(button, 0, Qt::AlignVCenter);
    bar->addLayout(centre);
    bar->addStretch(1);

    auto* right = new QWidget(this);
    right->setFixedWidth(sideZoneWidth);
    auto* rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch before the button pushes Export to the zone's right edge.
    rightLayout->addStretch(1);
    m_export = new QPushButton(QStringLiteral("Export MP3"), right);
    m_export->setObjectName(QStringLiteral("exportButton"));
    m_export->setFocusPolicy(Qt::TabFocus);
    m_export->setCursor(Qt::PointingHandCursor);
    m_export->setIcon(Icons::icon(QStringLiteral("arrow.down.circle.fill"), Style::color(ColorRole::white)));
    m_export->setIconSize(QSize(14, 14));
    m_export->setFont(Style::font(12, TextWeight::semibold));
    m_export->setToolTip(QStringLiteral("Export selected MP3 to ~/Downloads folder"));
    m_export->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                           " padding: 7px 12px; }")
                                .arg(Style::css(Style::color(ColorRole::blue))));
    rightLayout->addWidget(m_export);
    bar->addWidget(right);

    connect(m_skipBack, &QToolButton::clicked, this, [this] { m_player.skipBackward(TransportRules::skipSeconds); });
    connect(m_skipForward, &QToolButton::clicked, this, [this] { m_player.skipForward(TransportRules::skipSeconds); });
    // Play and pause share one button; the player's current state picks the call, and refresh
    // later swaps the symbol.
    connect(m_playPause, &QToolButton::clicked, this, [this] {
        if (m_player.isPlaying())
            m_player.pause();
        else
            m_player.play();
    });
    // Record and Stop both go through recordPressed, so the recorder state decides whether a press
    // starts or stops, not which button was pressed.
    connect(m_record, &QAbstractButton::clicked, this, &TransportControlsView::recordPressed);
    connect(m_stop, &QAbstractButton::clicked, this, &TransportControlsView::recordPressed);
    connect(m_pauseResume, &QToolButton::clicked, this, [this] { m_recorder.pauseResumeRecording(); });
    // Done stops the recording directly, without the state check in recordPressed.
    connect(m_done, &QPushButton::clicked, this, [this] { m_recorder.stopRecording(); });
    // With no selected recording the press does nothing.
    connect(m_export, &QPushButton::clicked, this, [this] {
        if (const auto& selected = m_library.selectedRecording())
            m_library.exportToDownloads(*selected);
    });

    // A control of the bar that goes (Record as the recording starts, Stop as
    // it is saved, the player's controls) hands the keyboard to the one that
    // starts or stops a recording now; Stop is waited for while it is greyed
    // out, so the Space that started a recording stops it next.
    FocusSuccessor::set(this, [this] { return QList<QWidget*>{m_stop, m_record}; });

    // Each of these changes reruns the whole refresh; the call below sets the buttons before any
    // signal arrives.
    connect(&m_recorder, &RecorderViewModel::recorderStateChanged, this, &TransportControlsView::refresh);
    connect(&m_library, &LibraryViewModel::selectedRecordingChanged, this, &TransportControlsView::refresh);
    connect(&m_player, &PlayerService::isPlayingChanged, this, &TransportControlsView::refresh);
    connect(&m_player, &PlayerService::playbackRateChanged, this, &TransportControlsView::refresh);
    connect(&m_player, &PlayerService::isOpeningChanged, this, &TransportControlsView::refresh);
    refresh();
}

void TransportControlsView::recordPressed()
{
    // The rules map the recorder state to start, stop or nothing; in the none case the press is
    // ignored.
    switch (TransportRules::recordAction(m_recorder.recorderState())) {
    case TransportRules::RecordAction::start:
        m_recorder.startNewRecording();
        break;
    case TransportRules::RecordAction::stop:
        m_recorder.stopRecording();
        break;
    case TransportRules::RecordAction::none:
        break;
    }
}

void TransportControlsView::refresh()
{
    // The layout depends on four inputs only: recorder state, whether a recording is selected,
    // whether the player is playing and whether it is opening.
    const auto layout = TransportRules::layout(
        {m_recorder.recorderState(), m_library.selectedRecording().has_value(), m_player.isPlaying(),
         m_player.isOpening()});

    m_speed->setVisible(layout.showsSpeedMenu);
    m_speedSpacer->setVisible(!layout.showsSpeedMenu);
    // The label is set even while the menu is hidden, so it is already right when the menu
    // reappears.
    m_speed->setText(TransportRules::speedLabel(m_player.playbackRate()));
    m_export->setVisible(layout.showsExport);

    apply(m_skipBack, layout.skipBack);
    apply(m_playPause, layout.playPause);
    // An empty symbol keeps the button's current symbol instead of clearing it.
    if (!layout.playPause.symbol.isEmpty())
        m_playPause->setSymbol(layout.playPause.symbol);
    apply(m_skipForward, layout.skipForward);
    apply(m_record, layout.record);

    apply(m_pauseResume, layout.pauseResume);
    if (!layout.pauseResume.symbol.isEmpty())
        m_pauseResume->setSymbol(layout.pauseResume.symbol);
    apply(m_stop, layout.stop);
    // The saving face while the rules ask for a spinner, otherwise the stop face.
    m_stop->setFace(layout.stopShowsSpinner ? RecordButton::Face::saving : RecordButton::Face::stop);
    apply(m_done, layout.done);
}

void TransportControlsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The under-page colour, a shade below the window's, with a divider on top.
    painter.fillRect(rect(), palette().color(QPalette::Window).darker(104));
    // A one-pixel line along the top edge separates the bar from the content above.
    painter.setPen(Style::color(ColorRole::gray, 0.3));
    painter.drawLine(0, 0, width(), 0);
}
