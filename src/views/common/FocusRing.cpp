/*
 * Draws an accent-coloured rounded ring around the control inside the host that last took the
 * keyboard from the keyboard. The ring is a mouse-transparent, unfocusable child of the host. An
 * application-wide event filter follows focus changes and re-places the ring whenever its target,
 * or any parent of the target, moves, resizes, shows or hides. place() hides the ring unless the
 * target is visible within the host and still has focus.
 */
#include "views/common/FocusRing.h"

#include "views/common/KeyboardFocus.h"
#include "views/style/Style.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int ringWidth = 2;
// Together these give `grow` = 4 in place(). A 100x30 target gets a 108x38 ring whose 2-pixel
// stroke sits 2 pixels clear of the target's edges.
constexpr int ringOutset = 2;
constexpr double ringRadius = 6;

} // namespace

FocusRing::FocusRing(QWidget* host)
    : QWidget(host)
    , m_host(host)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    qApp->installEventFilter(this);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::FocusIn: {
        // A menu holds the keyboard only while it is open: the ring comes
        // back on the control it came from.
        if (widget->window()->windowType() == Qt::Popup)
            break;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Back from another window or a menu, the ring comes back with the focus.
        if (KeyboardFocus::returns(reason) && widget == m_target)
            place();
        else if (m_host->isAncestorOf(widget) && KeyboardFocus::cameByKeyboard(reason))
            follow(widget);
        else
            follow(nullptr);
        break;
    }
    case QEvent::FocusOut:
        if (widget == m_target) {
            // When focus leaves only for a while, the ring is hidden but the target is kept, so
            // the ring returns when the focus does.
            if (KeyboardFocus::returns(static_cast<QFocusEvent*>(event)->reason()))
                hide();
            else
                follow(nullptr);
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // The target or one of its parents moved, resized or went away.
        if (m_target && (widget == m_target || widget->isAncestorOf(m_target)))
            place();
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::follow(QWidget* widget)
{
    m_target = widget;
    place();
}

void FocusRing::place()
{
    if (!m_target || !m_target->isVisibleTo(m_host) || !m_target->hasFocus()) {
        hide();
        return;
    }
    // mapTo needs the host to be an ancestor of the target, which follow() ensures by only ever
    // targeting widgets inside the host.
    const QPoint topLeft = m_target->mapTo(m_host, QPoint(0, 0));
    const int grow = ringWidth + ringOutset;
    setGeometry(QRect(topLeft, m_target->size()).adjusted(-grow, -grow, grow, grow));
    // Raised so that siblings added after the ring do not paint over it.
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Style::color(ColorRole::accent), ringWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so half its width keeps the 2-pixel stroke inside the
    // widget, from 0 to 2 pixels in.
    const double inset = ringWidth / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), ringRadius, ringRadius);
}
