/*
 * Draws a button by hand: a rounded rectangle filled with the Look's fill tint, darkened while
 * pressed, with an optional symbol and the label centred together. setLabel and setLook both call
 * updateGeometry, because sizeHint is computed from the current text, font and padding. The button
 * takes the focus only by Tab.
 */
#include "views/window/MeetingAlertBannerButton.h"

#include "views/style/Icons.h"
#include "views/style/Style.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int fontSize = 12;
constexpr int symbolSize = 12;
constexpr int iconSpacing = 5;
constexpr int verticalPadding = 6;
constexpr qreal cornerRadius = 6;

} // namespace

MeetingAlertBannerButton::MeetingAlertBannerButton(const QString& text, const Look& look, QWidget* parent)
    : QAbstractButton(parent)
{
    setLabel(text);
    setCursor(Qt::PointingHandCursor);
    // A click does not move the focus onto the button; only Tab does.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setLook(look);
}

void MeetingAlertBannerButton::setLabel(const QString& text)
{
    setText(text);
    // setText took "& Save" as the mnemonic Alt+Space, and a screen reader
    // would drop the "&".
    setShortcut(QKeySequence());
    setAccessibleName(text);
    updateGeometry();
}

void MeetingAlertBannerButton::setLook(const Look& look)
{
    m_look = look;
    // The weight changes the font and so the text width, which is why the geometry is updated.
    setFont(Style::font(fontSize, look.weight));
    updateGeometry();
    update();
}

QSize MeetingAlertBannerButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // For example, a label 40.3 pixels wide gives 41 + 2 × 10 = 61, and with a symbol 61 + 12 + 5
    // = 78.
    int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2 * m_look.horizontalPadding;
    if (!m_look.symbol.isEmpty())
        width += symbolSize + iconSpacing;
    // The height is the taller of the font line and the 12-pixel symbol, plus 6 pixels above and
    // below.
    const int height = std::max(static_cast<int>(std::ceil(metrics.height())), symbolSize) + 2 * verticalPadding;
    return {width, height};
}

void MeetingAlertBannerButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Style::color(m_look.fill);
    // 115 makes the fill about 15 % darker while the button is held down.
    if (isDown())
        fill = fill.darker(115);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);

    // The symbol and the label side by side, centred together.
    const QColor label = Style::color(m_look.label);
    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(text());
    const qreal contentWidth = textWidth + (m_look.symbol.isEmpty() ? 0 : symbolSize + iconSpacing);
    // The symbol and the text are centred as one block; the symbol comes first and the text starts
    // after the symbol and the spacing.
    qreal x = (width() - contentWidth) / 2;
    if (!m_look.symbol.isEmpty()) {
        const QPixmap icon = Icons::pixmap(m_look.symbol, symbolSize, label, devicePixelRatioF());
        painter.drawPixmap(QPointF(x, (height() - symbolSize) / 2.0), icon);
        x += symbolSize + iconSpacing;
    }
    painter.setPen(label);
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     text());
}
