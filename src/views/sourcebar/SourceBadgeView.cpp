/*
 * A status badge: a coloured dot followed by words inside a rounded capsule, or the dot alone in a
 * small circle. setBadge and setDotOnly store the state, move the words into the tooltip only when
 * they are hidden, and ask for new geometry and a repaint. sizeHint and minimumSizeHint measure
 * from the font and the padding constants, and paintEvent lays out the dot and text with those
 * same constants, so the measured and drawn sizes agree.
 */
#include "views/sourcebar/SourceBadgeView.h"

#include "views/common/Accessibility.h"
#include "views/style/Style.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int dotSize = 8;
constexpr int dotPadding = 5;
constexpr int capsuleHorizontalPadding = 8;
constexpr int capsuleVerticalPadding = 4;
constexpr int capsuleSpacing = 5;

} // namespace

SourceBadgeView::SourceBadgeView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sourceBadge"));
    setFont(Style::font(11, TextWeight::semibold));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Read by its words, whether they are shown or only the dot is.
    Accessibility::setRole(this, QAccessible::StaticText);
}

void SourceBadgeView::setBadge(const QString& text, ColorRole color)
{
    m_text = text;
    m_color = color;
    setAccessibleName(m_text);
    // The words are visible in the capsule, so a tooltip is only needed when just the dot is
    // drawn.
    setToolTip(m_dotOnly ? m_text : QString());
    updateGeometry();
    update();
}

void SourceBadgeView::setDotOnly(bool dotOnly)
{
    m_dotOnly = dotOnly;
    setToolTip(m_dotOnly ? m_text : QString());
    updateGeometry();
    update();
}

QSize SourceBadgeView::sizeHint() const
{
    // Dot-only is a square of 8 + 2 * 5 = 18.
    if (m_dotOnly)
        return {dotSize + 2 * dotPadding, dotSize + 2 * dotPadding};
    // Rounded up: the text is measured in fractions when it is drawn.
    const QFontMetricsF metrics(font());
    // E.g. words 40.3 pixels wide give 16 + 8 + 5 + 41 = 70 wide.
    return {2 * capsuleHorizontalPadding + dotSize + capsuleSpacing
                + static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))),
            2 * capsuleVerticalPadding + std::max(dotSize, static_cast<int>(std::ceil(metrics.height())))};
}

QSize SourceBadgeView::minimumSizeHint() const
{
    if (m_dotOnly)
        return sizeHint();
    // Room for the dot and an ellipsis; the words are cut to fit.
    const QFontMetrics metrics(font());
    return {2 * capsuleHorizontalPadding + dotSize + capsuleSpacing + metrics.horizontalAdvance(QChar(0x2026)),
            sizeHint().height()};
}

void SourceBadgeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize hint = sizeHint();
    // Taller widgets keep the hinted height, with the shape centred vertically.
    const int shapeHeight = std::min(hint.height(), height());
    // A radius of half the height gives round ends, and in dot-only mode a circle shapeHeight
    // wide.
    const QRectF shape(0, (height() - shapeHeight) / 2.0, m_dotOnly ? shapeHeight : width(), shapeHeight);
    QPainterPath background;
    background.addRoundedRect(shape, shapeHeight / 2.0, shapeHeight / 2.0);
    painter.fillPath(background, palette().color(QPalette::Window));

    // In an 18-high circle the dot sits 5 to 13 from the left, centred.
    const double dotLeft = m_dotOnly ? shape.left() + dotPadding : shape.left() + capsuleHorizontalPadding;
    const QRectF dot(dotLeft, shape.center().y() - dotSize / 2.0, dotSize, dotSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Style::color(m_color));
    painter.drawEllipse(dot);
    if (m_dotOnly)
        return;

    painter.setPen(Style::color(ColorRole::secondary));
    painter.setFont(font());
    const int textLeft = static_cast<int>(dot.right()) + capsuleSpacing;
    // The text ends 8 before the right edge and is cut with an ellipsis to fit that width.
    const QRect textRect(textLeft, 0, width() - textLeft - capsuleHorizontalPadding, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, textRect.width()));
}
