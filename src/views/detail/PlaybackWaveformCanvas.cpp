/*
 * Draws a recording's waveform as rounded bars in a played colour and a grey unplayed colour, with
 * a playhead on top, and turns left-button presses and drags into seek times. bars paints the bars
 * into a cached image and repaints it only when the shown samples, size, pixel ratio, played count
 * or colours change. paintEvent copies that image and draws the playhead itself on every paint.
 * While a drag lasts, displayTime follows the drag target instead of the player's time, and each
 * step that can move it emits displayTimeChanged.
 */
#include "views/detail/PlaybackWaveformCanvas.h"

#include "views/style/Style.h"
#include "views/logic/PlaybackWaveformGeometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace PlaybackWaveformGeometry;

PlaybackWaveformCanvas::PlaybackWaveformCanvas(QWidget* parent)
    : QWidget(parent)
    , m_playedColor(palette().color(QPalette::Highlight))
{
    setFixedHeight(int(areaHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Placeholder bars are set from the start, so a paint before any samples arrive still has bars
    // to draw.
    m_shown = placeholderSamples();
}

QSize PlaybackWaveformCanvas::sizeHint() const
{
    return QSize(600, int(areaHeight));
}

void PlaybackWaveformCanvas::setSamples(const QList<float>& samples)
{
    m_samples = samples;
    refresh();
}

void PlaybackWaveformCanvas::setDuration(double seconds)
{
    m_duration = seconds;
    refresh();
}

void PlaybackWaveformCanvas::setCurrentTime(double seconds)
{
    m_currentTime = seconds;
    refresh();
    // Emitted even while dragging, when displayTime is following the drag target instead.
    Q_EMIT displayTimeChanged();
}

void PlaybackWaveformCanvas::setPlayedColor(const QColor& color)
{
    m_playedColor = color;
    update();
}

void PlaybackWaveformCanvas::setSeekEnabled(bool enabled)
{
    m_seekEnabled = enabled;
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Turning seeking off in the middle of a drag drops the drag, so the display returns to the
    // player's time.
    if (!enabled && m_isDragging) {
        m_isDragging = false;
        m_dragTargetTime.reset();
        Q_EMIT displayTimeChanged();
    }
    update();
}

double PlaybackWaveformCanvas::displayTime() const
{
    return PlaybackWaveformGeometry::displayTime(m_isDragging, m_dragTargetTime, m_currentTime);
}

void PlaybackWaveformCanvas::refresh()
{
    // A recording without samples gets new stand-in bars at every refresh.
    QList<float> shown = m_samples.isEmpty() ? placeholderSamples() : m_samples;
    // Only a real change in the shown samples marks the cached bars stale; an equal list keeps the
    // image.
    if (shown != m_shown) {
        m_shown = std::move(shown);
        m_barsCurrent = false;
    }
    update();
}

double PlaybackWaveformCanvas::targetAt(double x) const
{
    return seekTarget(x, width(), m_duration);
}

void PlaybackWaveformCanvas::mousePressEvent(QMouseEvent* event)
{
    if (!m_seekEnabled || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press is handled as the first move, so a single click already seeks; for a press event,
    // buttons() includes the pressed button.
    mouseMoveEvent(event);
}

void PlaybackWaveformCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without the left button held are ignored.
    if (!m_seekEnabled || !(event->buttons() & Qt::LeftButton))
        return;
    const double target = targetAt(event->position().x());
    // Each move seeks at once and also holds the target, so the display stays under the pointer
    // while the player catches up.
    m_isDragging = true;
    m_dragTargetTime = target;
    if (m_seek)
        m_seek(target);
    refresh();
    Q_EMIT displayTimeChanged();
}

void PlaybackWaveformCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // A release with no drag before it, for example after seeking was turned off mid-drag, does
    // nothing.
    if (!m_seekEnabled || event->button() != Qt::LeftButton || !m_isDragging)
        return;
    const double target = targetAt(event->position().x());
    // The release position is sent once more before the drag state is cleared.
    if (m_seek)
        m_seek(target);
    m_dragTargetTime.reset();
    m_isDragging = false;
    refresh();
    Q_EMIT displayTimeChanged();
}

const QImage& PlaybackWaveformCanvas::bars(int playedCount, const QColor& unplayed)
{
    const qreal ratio = devicePixelRatioF();
    // Compares the widget's size rather than the image's, because size() * ratio may be rounded.
    const bool sameSize = m_barsSize == size() && m_bars.devicePixelRatio() == ratio;
    if (m_barsCurrent && sameSize && m_barsPlayedCount == playedCount && m_barsPlayedColor == m_playedColor
        && m_barsUnplayedColor == unplayed)
        return m_bars;
    // The same memory is drawn over again while the size stays: touching
    // fresh pages costs more than the drawing.
    if (!sameSize) {
        // The image is sized in device pixels and tagged with the ratio, so drawing uses widget
        // units: a 600-wide widget at ratio 2 gives a 1200-pixel-wide image.
        m_bars = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_bars.setDevicePixelRatio(ratio);
        m_barsSize = size();
    }
    // Cleared because the image is reused and Source composition writes only where bars are drawn.
    m_bars.fill(Qt::transparent);
    m_barsCurrent = true;
    m_barsPlayedCount = playedCount;
    m_barsPlayedColor = m_playedColor;
    m_barsUnplayedColor = unplayed;

    QPainter painter(&m_bars);
    painter.setRenderHint(QPainter::Antialiasing);
    // Over an empty image and bars that never overlap, Source gives the
    // pixels SourceOver would. It also keeps each fill on this thread: a
    // blended fill is split across Qt's painting threads and waited for, and
    // a hundred such waits per frame stall the window on a busy machine.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const double h = height();
    const int count = int(m_shown.size());
    const BarLayout layout = barLayout(width(), count);
    for (int i = 0; i < count; ++i) {
        // Each bar is centred vertically: its top sits at half of the height left over.
        const double barH = barHeight(h, m_shown.at(i));
        QPainterPath bar;
        bar.addRoundedRect(QRectF(layout.barX(i), (h - barH) / 2, layout.barWidth, barH), 1.5, 1.5);
        painter.fillPath(bar, i < playedCount ? m_playedColor : unplayed);
    }
    return m_bars;
}

void PlaybackWaveformCanvas::paintEvent(QPaintEvent*)
{
    const double h = height();
    const int count = int(m_shown.size());
    const BarLayout layout = barLayout(width(), count);
    const double p = progress(displayTime(), m_duration);
    int playedCount = 0;
    // Counts bars from the left while isPlayed accepts them and stops at the first it rejects, so
    // the played part is one run from the start.
    while (playedCount < count && isPlayed(playedCount, count, p))
        ++playedCount;
    const QImage& image = bars(playedCount, Style::color(Tint{ColorRole::gray, 0.35}));

    QPainter painter(this);
    // The cached image is redrawn only when playedCount or a colour changes, not for every
    // playhead move within a bar; the playhead is drawn over it on each paint.
    painter.drawImage(QPointF(0, 0), image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // The playhead: a dot over a line, shifted left by about half the dot.
    const double dot = playheadDotSize(m_isDragging);
    const double lineH = playheadLineHeight(h);
    const double left = playheadX(layout.width, p) + playheadOffset(m_isDragging);
    const double top = (h - dot - lineH) / 2;
    // A translucent black ellipse, one pixel larger on each side and one pixel lower, gives the
    // dot a shadow before the dot is drawn.
    painter.setBrush(QColor(0, 0, 0, 77));
    painter.drawEllipse(QRectF(left, top + 1, dot, dot).adjusted(-1, -1, 1, 1));
    painter.setBrush(m_playedColor);
    painter.drawEllipse(QRectF(left, top, dot, dot));
    // The 2-pixel line is centred under the dot and starts at its bottom edge.
    painter.fillRect(QRectF(left + dot / 2 - 1, top + dot, 2, lineH), m_playedColor);
}
