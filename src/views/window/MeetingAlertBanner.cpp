/*
 * Builds the card shown over the main window for a detected meeting or for the prompt at a
 * meeting's end: an icon in a tinted circle, a heading row with a bullet and the meeting's title,
 * a detail line, and two buttons. setMeeting asks MeetingBannerRules for the content, and refresh
 * pushes that content into the child widgets. paintEvent draws the rounded card with a border in
 * the content's tint, and a palette change runs refresh again. The primary button's click emits
 * primaryActionTriggered and the secondary's emits dismissTriggered. A new banner starts hidden.
 */
#include "views/window/MeetingAlertBanner.h"

#include "views/common/ElidedLabel.h"
#include "views/style/Icons.h"
#include "views/style/Style.h"
#include "views/window/MeetingAlertBannerButton.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The icon label is fixed to this square, and circledSymbol fills it exactly with the circle.
constexpr int iconCircle = 34;
constexpr int iconGlyph = 17; // a 15-point semibold symbol
constexpr qreal cornerRadius = 10;

// The symbol in the tint, on a circle of the tint at 18 %.
QPixmap circledSymbol(const QString& symbol, const Tint& tint, qreal ratio)
{
    // The pixmap is sized in device pixels but painted in logical units: at ratio 2 it holds 68×68
    // pixels while the drawing below uses 34.
    QPixmap image(QSize(iconCircle, iconCircle) * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Style::color(tint.role, 0.18));
    painter.drawEllipse(QRectF(0, 0, iconCircle, iconCircle));
    const QPixmap glyph = Icons::pixmap(symbol, iconGlyph, Style::color(tint), ratio);
    // Centres the glyph in the circle: (34 - 17) / 2 = 8.5 logical pixels from the top and the
    // left.
    const qreal offset = (iconCircle - iconGlyph) / 2.0;
    painter.drawPixmap(QPointF(offset, offset), glyph);
    return image;
}

} // namespace

MeetingAlertBanner::MeetingAlertBanner(bool isEndPrompt, QWidget* parent)
    : QWidget(parent)
    , m_isEndPrompt(isEndPrompt)
    , m_icon(new QLabel(this))
    , m_heading(new QLabel(this))
    , m_bullet(new ElidedLabel(this))
    , m_title(new ElidedLabel(this))
    , m_detail(new ElidedLabel(this))
{
    // The two kinds of banner get different object names, so each can be found by name.
    setObjectName(isEndPrompt ? QStringLiteral("meetingEndBanner") : QStringLiteral("meetingDetectedBanner"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);

    m_icon->setFixedSize(iconCircle, iconCircle);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* headingRow = new QHBoxLayout;
    headingRow->setSpacing(6);
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setFont(Style::font(13, TextWeight::semibold));
    m_bullet->setText(QStringLiteral("•"));
    m_bullet->setFont(Style::font(10));
    // The title comes from another program's window: one line, as it is.
    m_title->setFont(Style::font(12, TextWeight::medium));
    // With an Ignored width the layout may give the title less than its text needs, so a long
    // title does not widen the banner; stretch 1 below gives it the row's spare room.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    headingRow->addWidget(m_heading, 0, Qt::AlignVCenter);
    headingRow->addWidget(m_bullet, 0, Qt::AlignVCenter);
    headingRow->addWidget(m_title, 1, Qt::AlignVCenter);
    column->addLayout(headingRow);
    m_detail->setFont(Style::font(11));
    m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_detail);
    row->addLayout(column, 1);
    row->addSpacing(12);

    // Both buttons start with no text and a default Look; refresh gives them their real labels and
    // looks.
    m_primary = new MeetingAlertBannerButton(QString(), {}, this);
    m_primary->setObjectName(QStringLiteral("primaryButton"));
    m_secondary = new MeetingAlertBannerButton(QString(), {}, this);
    m_secondary->setObjectName(QStringLiteral("secondaryButton"));
    row->addWidget(m_primary, 0, Qt::AlignVCenter);
    row->addWidget(m_secondary, 0, Qt::AlignVCenter);
    connect(m_primary, &QAbstractButton::clicked, this, &MeetingAlertBanner::primaryActionTriggered);
    connect(m_secondary, &QAbstractButton::clicked, this, &MeetingAlertBanner::dismissTriggered);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 51));
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 5);
    setGraphicsEffect(shadow);

    // The heading is still empty here, so the guard in setMeeting cannot return early, and the
    // widgets get their first content.
    setMeeting(QString());
    hide();
}

void MeetingAlertBanner::setMeeting(const QString& meetingTitle, std::optional<int> countdownSeconds)
{
    const MeetingBannerRules::Content next = MeetingBannerRules::content(meetingTitle, m_isEndPrompt, countdownSeconds);
    // Returns early only when the content is unchanged and refresh has already filled the heading.
    // If a content's heading is empty, every call refreshes again.
    if (next == m_content && !m_heading->text().isEmpty())
        return;
    m_content = next;
    refresh();
}

void MeetingAlertBanner::refresh()
{
    if (!m_primary)
        return; // still being built
    // The circle is redrawn at the widget's current pixel ratio on every refresh.
    m_icon->setPixmap(circledSymbol(m_content.symbol, m_content.tint, devicePixelRatioF()));
    m_heading->setText(m_content.heading);
    m_bullet->setColor(Style::color(ColorRole::secondary));
    m_title->setColor(Style::color(ColorRole::secondary));
    m_title->setText(m_content.title);
    m_detail->setText(m_content.detail);
    m_detail->setColor(Style::color(m_content.detailTint));
    m_primary->setLabel(m_content.primaryLabel);
    // The primary button has the content's symbol and fill, a white semibold label and 12 pixels
    // of side padding. The secondary has no symbol, a control-background fill and 10 pixels of
    // padding.
    m_primary->setLook({m_content.primarySymbol, m_content.primaryFill, Tint{ColorRole::white}, TextWeight::semibold,
                        12});
    m_secondary->setLabel(m_content.secondaryLabel);
    m_secondary->setLook({QString(), Tint{ColorRole::controlBackground}, Tint{ColorRole::secondary},
                          TextWeight::medium, 10});
    // Repaints the card, whose border takes the content's tint.
    update();
}

void MeetingAlertBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // Insetting by half a pixel puts the 1-pixel border wholly inside the widget, so no half of
    // the stroke is cut off at the edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(card, palette().color(QPalette::Window));
    // The border uses the content's tint at 30 %, the same role as the icon circle's 18 %.
    painter.setPen(QPen(Style::color(m_content.tint.role, 0.3), 1));
    painter.drawPath(card);
}

void MeetingAlertBanner::changeEvent(QEvent* event)
{
    // Colours follow the palette (light or dark).
    if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}
