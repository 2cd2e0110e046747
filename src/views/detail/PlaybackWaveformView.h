#pragma once

#include "models/RecordingItem.h"
#include "views/detail/TrimConfirmDialog.h"

#include <QPointer>
#include <QWidget>

class ElidedLabel;
class LibraryViewModel;
class PlaybackWaveformCanvas;
class PlayerService;
class QLabel;
class TrimBar;
class TrimInfoLine;
class TrimOverlay;
class TrimSession;

// The Audio pane of a stored recording: title and date, the bar waveform
// with its playhead, and the elapsed and remaining time. A click or drag on
// the waveform seeks the player. In trim mode the range line stands above the
// waveform, the selection with its handles over it and the trim bar in place
// of the times. Another recording is shown in the same pane only while
// nothing is under way in it (no drag, no trim mode, no trim dialog), so
// such state never carries over to another recording.
class PlaybackWaveformView : public QWidget {
    Q_OBJECT
public:
    PlaybackWaveformView(LibraryViewModel& library, TrimSession& trim, const RecordingItem& item, PlayerService& player,
                         QWidget* parent = nullptr);

    const QUuid& recordingId() const { return m_item.id; }
    // Nothing in the pane belongs to its recording but what it shows.
    bool isIdle() const;
    // Shows another recording; only while `isIdle`.
    void showRecording(const RecordingItem& item);
    PlaybackWaveformCanvas* canvas() const { return m_canvas; }
    QString elapsedText() const;
    QString remainingText() const;

    TrimInfoLine* trimInfoLine() const { return m_trimInfo; }
    TrimOverlay* trimOverlay() const { return m_trimOverlay; }
    TrimBar* trimBar() const { return m_trimBar; }
    // "Trim & Save...": asks how the range is kept. Null while not shown.
    void showTrimConfirmation();
    TrimConfirmDialog* trimConfirmation() const { return m_trimDialog; }

private:
    RecordingItem activeItem() const;
    void refreshRecording();
    void refreshTimes();
    void refreshPlayedColor();
    void refreshTrimMode();

    LibraryViewModel& m_library;
    TrimSession& m_trim;
    RecordingItem m_item;
    PlayerService& m_player;
    double m_duration = 0;

    ElidedLabel* m_title;
    QLabel* m_subtitle;
    PlaybackWaveformCanvas* m_canvas;
    QWidget* m_timeRow;
    QLabel* m_elapsed;
    QLabel* m_remaining;
    TrimInfoLine* m_trimInfo;
    TrimOverlay* m_trimOverlay = nullptr;
    TrimBar* m_trimBar;
    // Cleared by Qt when the dialog goes, also while this view is being
    // destroyed (a slot of ours would then run on a half-destroyed view).
    QPointer<TrimConfirmDialog> m_trimDialog;
};
