/*
 * A tool button that shows the current recording type as an icon, a plain prefix and the type's
 * name in medium weight, and opens a menu of every type when pressed. The constructor builds the
 * menu once, and setCurrent rebuilds it so the check mark and the screen reader value follow the
 * current type, then asks for new geometry and a repaint. Picking a row calls choose, which only
 * forwards the type to the callback given at construction; the button's own current type changes
 * only when its owner calls setCurrent. sizeHint and paintEvent lay out the same pieces in the
 * same order: padding, icon, gap, label.
 */
#include "views/detail/RecordingTypeMenu.h"

#include "views/common/Accessibility.h"
#include "views/style/Icons.h"
#include "views/style/Style.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int symbolGap = 6;
} // namespace

RecordingTypeMenu::RecordingTypeMenu(const QString& prefix, int pixelSize, int paddingX, int paddingY,
                                     std::function<void(RecordingType)> chosen, QWidget* parent)
    : QToolButton(parent)
    , m_prefix(prefix)
    , m_pixelSize(pixelSize)
    , m_paddingX(paddingX)
    , m_paddingY(paddingY)
    , m_chosen(std::move(chosen))
{
    // InstantPopup opens the menu on any press, with no separate arrow area to hit.
    setPopupMode(QToolButton::InstantPopup);
    // The menu is parented to the button, so it is deleted with it; rebuildMenu empties and
    // refills this same menu and never makes a new one.
    setMenu(new QMenu(this));
    setCursor(Qt::PointingHandCursor);
    // A picker named by what it picks, the chosen type as its value.
    QString name = m_prefix.trimmed();
    // For example, the prefix "Type: " trims to "Type:" and drops the colon, so the name is
    // "Type"; a blank prefix falls back to "Recording Type".
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    setAccessibleName(name.isEmpty() ? QStringLiteral("Recording Type") : name);
    Accessibility::markMenuButton(this, true);
    // Fills the menu and the value text for the initial m_current before the first show.
    rebuildMenu();
}

void RecordingTypeMenu::setCurrent(RecordingType type)
{
    // Setting the same type again skips the rebuild, geometry update and repaint.
    if (m_current == type)
        return;
    m_current = type;
    rebuildMenu();
    // The label's width follows the type's display name, so the size hint may change.
    updateGeometry();
    update();
}

void RecordingTypeMenu::choose(RecordingType type)
{
    // With no callback, a chosen row does nothing.
    if (m_chosen)
        m_chosen(type);
}

void RecordingTypeMenu::rebuildMenu()
{
    // Painted by hand, so screen readers get the choice from here.
    Accessibility::setValueText(this, RecordingTypes::displayName(m_current));
    QMenu* rows = menu();
    // clear deletes the menu's own actions, and their triggered connections go with them, so rows
    // never pile up across rebuilds.
    rows->clear();
    const QColor primary = Style::color(ColorRole::primary);
    for (RecordingType type : RecordingTypes::allCases()) {
        QAction* row = rows->addAction(
            QIcon(Icons::pixmap(RecordingTypes::systemIcon(type), 14, primary, devicePixelRatioF())),
            RecordingTypes::displayName(type));
        row->setObjectName(QStringLiteral("typeRow_") + RecordingTypes::rawValue(type));
        // The check mark sits on the current type's row only.
        row->setCheckable(type == m_current);
        row->setChecked(type == m_current);
        // Each row captures its own type by value, not the loop variable's storage.
        connect(row, &QAction::triggered, this, [this, type] { choose(type); });
    }
}

QString RecordingTypeMenu::labelText() const
{
    return m_prefix + RecordingTypes::displayName(m_current);
}

QSize RecordingTypeMenu::sizeHint() const
{
    // Width is 2·paddingX plus a square icon of pixelSize plus the 6-pixel gap plus the label's
    // advance; height is 2·paddingY plus the taller of icon and line. Both are rounded up: with
    // paddingX 8, pixelSize 13 and a 60.2-pixel label, the width is 16+13+6+60.2, which rounds up
    // to 96.
    const QFontMetricsF metrics(Style::font(m_pixelSize, TextWeight::medium));
    const qreal symbol = m_pixelSize;
    return QSize(int(std::ceil(2 * m_paddingX + symbol + symbolGap + metrics.horizontalAdvance(labelText()))),
                 int(std::ceil(2 * m_paddingY + std::max(symbol, metrics.height()))));
}

void RecordingTypeMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on pixel centres, so its edges are not clipped.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(area, 6, 6);
    painter.fillPath(shape, palette().color(QPalette::Base));
    painter.setPen(QPen(Style::color(Tint{ColorRole::primary, 0.12}), 1));
    painter.drawPath(shape);

    const QColor content = Style::color(ColorRole::primary);
    const int symbol = int(m_pixelSize);
    qreal x = m_paddingX;
    // The icon is centred vertically at (height − symbol) / 2.
    painter.drawPixmap(QPointF(x, (height() - symbol) / 2.0),
                       Icons::pixmap(RecordingTypes::systemIcon(m_current), symbol, content, devicePixelRatioF()));
    x += symbol + symbolGap;
    painter.setPen(content);
    painter.setFont(Style::font(m_pixelSize, TextWeight::regular));
    const QFontMetricsF plain(painter.font());
    // A baseline at (height + ascent − descent) / 2 centres the text vertically; both runs use the
    // regular metrics, so they share one baseline.
    painter.drawText(QPointF(x, (height() + plain.ascent() - plain.descent()) / 2.0), m_prefix);
    // The name starts right where the regular-weight prefix ends.
    x += plain.horizontalAdvance(m_prefix);
    painter.setFont(Style::font(m_pixelSize, TextWeight::medium));
    painter.drawText(QPointF(x, (height() + plain.ascent() - plain.descent()) / 2.0),
                     RecordingTypes::displayName(m_current));
}
