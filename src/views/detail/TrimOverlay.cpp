/*
 * A widget laid over the waveform that draws the trim selection and turns pointer drags, keys and
 * accessibility requests into new start and end times on the TrimSession. All geometry comes from
 * TrimHandleRules::overlay, recomputed from the waveform width, the duration and the session's two
 * times each time it is needed; only the handles' widget geometry is stored. Changes flow one way:
 * moves call the session's setters, and its change signals place the handles, repaint and tell
 * screen readers. An event filter on the waveform keeps the overlay matched to the waveform's
 * geometry.
 */
#include "views/detail/TrimOverlay.h"

#include "viewmodels/TrimSession.h"
#include "views/detail/TrimHandle.h"
#include "views/style/Style.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace TrimHandleRules;

TrimOverlay::TrimOverlay(TrimSession& trim, QWidget* waveform, QWidget* parent)
    : QWidget(parent)
    , m_trim(trim)
    , m_waveform(waveform)
    , m_startHandle(new TrimHandle(*this, Handle::start))
    , m_endHandle(new TrimHandle(*this, Handle::end))
{
    setObjectName(QStringLiteral("trimOverlay"));
    // The filter is installed before the first followWaveform, so no resize is missed after the
    // initial placement.
    waveform->installEventFilter(this);
    followWaveform();
    // Every session change, whatever its source, moves the handle widgets, repaints and announces
    // the new time.
    connect(&m_trim, &TrimSession::trimStartTimeChanged, this, [this] {
        placeHandles();
        update();
        m_startHandle->announceTime();
    });
    connect(&m_trim, &TrimSession::trimEndTimeChanged, this, [this] {
        placeHandles();
        update();
        m_endHandle->announceTime();
    });
}

void TrimOverlay::setDuration(double seconds)
{
    // The duration scales every time-to-position mapping, so the handles and the paint must be
    // redone.
    m_duration = seconds;
    placeHandles();
    update();
}

void TrimOverlay::placeHandles()
{
    const Overlay o = overlay(waveformWidth(), m_duration, m_trim.trimStartTime(), m_trim.trimEndTime());
    const auto place = [this](TrimHandle* handle, double left) {
        // Each handle widget spans the overlay's full height at handleWidth; toAlignedRect rounds
        // out to whole pixels.
        handle->setGeometry(QRectF(left, 0, handleWidth, height()).toAlignedRect());
    };
    place(m_startHandle, o.startHandleX);
    place(m_endHandle, o.endHandleX);
}

double TrimOverlay::timeOf(Handle which) const
{
    return which == Handle::start ? m_trim.trimStartTime() : m_trim.trimEndTime();
}

TrimHandleRules::Span TrimOverlay::spanOf(Handle which) const
{
    const Overlay o = overlay(waveformWidth(), m_duration, m_trim.trimStartTime(), m_trim.trimEndTime());
    // Each handle's span depends on the other handle: the start is bounded by the end's position
    // and time, and the end by the start's.
    return which == Handle::start ? startSpan(waveformWidth(), m_duration, o.endX, m_trim.trimEndTime())
                                  : endSpan(waveformWidth(), m_duration, o.startX, m_trim.trimStartTime());
}

void TrimOverlay::moveBy(Handle which, double step)
{
    // Rounding and clamping belong to TrimHandleRules::stepped.
    setTime(which, stepped(timeOf(which), step, spanOf(which)));
}

void TrimOverlay::moveTo(Handle which, double seconds)
{
    // With a zero step, the time is only snapped and clamped.
    setTime(which, stepped(seconds, 0, spanOf(which)));
}

void TrimOverlay::moveToLimit(Handle which, bool highest)
{
    const Span span = spanOf(which);
    setTime(which, highest ? span.highest : span.lowest);
}

void TrimOverlay::setTime(Handle which, double seconds)
{
    // setTime only writes the session; the session's signals then redo the handles and the paint.
    if (which == Handle::start)
        m_trim.setTrimStartTime(seconds);
    else
        m_trim.setTrimEndTime(seconds);
}

bool TrimOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // Only Resize and Move are followed, and the base call lets the event carry on to the
    // waveform.
    if (watched == m_waveform && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        followWaveform();
    return QWidget::eventFilter(watched, event);
}

void TrimOverlay::followWaveform()
{
    // The waveform's area and room for half an end handle beyond it.
    setGeometry(m_waveform->geometry().adjusted(0, 0, int(handleWidth / 2), 0));
    // raise keeps the overlay above the waveform, its sibling.
    raise();
    placeHandles();
}

double TrimOverlay::waveformWidth() const
{
    // A waveform not yet laid out reports width 0, but the rules always get at least 1.
    return std::max(m_waveform->width(), 1);
}

std::optional<TrimOverlay::Handle> TrimOverlay::handleAt(double x) const
{
    const Overlay o = overlay(waveformWidth(), m_duration, m_trim.trimStartTime(), m_trim.trimEndTime());
    // The end handle is drawn over the start handle, so it is found first.
    if (x >= o.endHandleX && x <= o.endHandleX + handleWidth)
        return Handle::end;
    if (x >= o.startHandleX && x <= o.startHandleX + handleWidth)
        return Handle::start;
    return std::nullopt;
}

void TrimOverlay::mousePressEvent(QMouseEvent* event)
{
    // Taken whole: a click beside the handles moves nothing.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // A press beside both handles leaves m_dragged empty, so later moves do nothing.
    m_dragged = handleAt(event->position().x());
    m_pressX = event->position().x();
    m_moved = false;
}

void TrimOverlay::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_dragged || !(event->buttons() & Qt::LeftButton))
        return;
    const double x = event->position().x();
    // A drag starts after one point of movement.
    if (!m_moved && std::abs(x - m_pressX) < 1)
        return;
    m_moved = true;
    // The overlay is recomputed on each move from the session's current times, since the last move
    // may have changed them.
    const Overlay o = overlay(waveformWidth(), m_duration, m_trim.trimStartTime(), m_trim.trimEndTime());
    if (*m_dragged == Handle::start)
        m_trim.setTrimStartTime(draggedStart(x, waveformWidth(), m_duration, o.endX, m_trim.trimEndTime()));
    else
        m_trim.setTrimEndTime(draggedEnd(x, waveformWidth(), m_duration, o.startX, m_trim.trimStartTime()));
}

void TrimOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // A release of any button ends the drag.
    m_dragged.reset();
}

void TrimOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    const Overlay o = overlay(waveformWidth(), m_duration, m_trim.trimStartTime(), m_trim.trimEndTime());
    // Black at 55 percent gives alpha int(140.25) = 140.
    const QColor mask(0, 0, 0, int(255 * 0.55));
    const QColor orange = Style::color(ColorRole::orange);

    painter.fillRect(QRectF(0, 0, o.leftMaskWidth, h), mask);
    painter.fillRect(QRectF(o.rightMaskX, 0, o.rightMaskWidth, h), mask);

    const QRectF frame(o.frameX, 0, o.frameWidth, h);
    painter.fillRect(frame, Style::color(ColorRole::orange, 0.06));
    painter.setPen(QPen(orange, 2));
    painter.setBrush(Qt::NoBrush);
    // A 2-pixel pen inset by 1 keeps the whole stroke inside the frame's rectangle.
    painter.drawRect(frame.adjusted(1, 1, -1, -1));

    paintHandle(painter, o.startHandleX, Handle::start);
    paintHandle(painter, o.endHandleX, Handle::end);
}

void TrimOverlay::paintHandle(QPainter& painter, double left, Handle handle) const
{
    const QColor orange = Style::color(ColorRole::orange);
    const QRectF knob(left, 0, handleWidth, knobHeight);

    // The knob's soft shadow, then the knob.
    painter.setPen(Qt::NoPen);
    // Alpha int(255 × 0.15) = 38; the shadow is one pixel larger on each side and drawn first, so
    // the knob covers its middle.
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.3 / 2)));
    painter.drawRoundedRect(knob.adjusted(-1, -1, 1, 1), 4, 4);
    painter.setBrush(orange);
    painter.drawRoundedRect(knob, 3, 3);

    // Below it, the bar down the waveform.
    const double barHeight = std::max(height() - knobHeight, 0.0);
    painter.fillRect(QRectF(left + (handleWidth - barWidth) / 2, knobHeight, barWidth, barHeight), orange);

    // A small white chevron pointing into the range.
    const double cx = knob.center().x();
    const double cy = knob.center().y();
    // The sign of dx flips the chevron: for the start handle its tip is at cx + 1.75, pointing
    // right, and for the end handle it points left.
    const double dx = handle == Handle::start ? 1.75 : -1.75;
    QPen chevron(Qt::white, 2);
    chevron.setCapStyle(Qt::RoundCap);
    chevron.setJoinStyle(Qt::RoundJoin);
    painter.setPen(chevron);
    painter.setBrush(Qt::NoBrush);
    const QPointF points[] = {{cx - dx, cy - 3.5}, {cx + dx, cy}, {cx - dx, cy + 3.5}};
    painter.drawPolyline(points, 3);
}
