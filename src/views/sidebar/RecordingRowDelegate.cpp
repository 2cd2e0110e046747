/*
 * Measures and paints the rows of the library list: the recording in progress, drawn from the
 * model's active row, and each listed recording with its fill, merge mark, title, detail line,
 * quote line and buttons. Where each part lies comes from geometry objects built from the cell,
 * line metrics fixed once from the fonts, and a per-row content summary. sizeHint, painting,
 * tooltips and the rename editor's placement all build the same geometry, so they agree. Text
 * widths are cached by font and text in m_widths, shared by the layout and every drawn line.
 */
#include "views/sidebar/RecordingRowDelegate.h"

#include "views/common/ActivitySpinner.h"
#include "views/common/LineText.h"
#include "views/common/RoundedBox.h"
#include "views/logic/ActiveRowRules.h"
#include "views/logic/RecordingListModel.h"
#include "views/logic/RecordingRowRules.h"
#include "views/sidebar/RecordingDot.h"
#include "views/sidebar/RowRenameEditor.h"
#include "views/style/Icons.h"
#include "views/style/Style.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

// Gap between the parts of a detail line; badgeSpacing is the gap between a spinner and its status
// text.
constexpr qreal detailSpacing = 6;
constexpr qreal badgeSpacing = 4;
constexpr qreal spinnerSide = 12;
constexpr qreal enhancedBadgeSide = 9;
constexpr qreal quoteIconSide = 9;
constexpr qreal quoteSpacing = 4;
// Gap between the parts of the recording-in-progress status line.
constexpr qreal statusSpacing = 5;
// Pixel size the merge mark's symbol is drawn at.
constexpr int mergeCheckSize = 15;

// The separator between the parts of the detail and status lines.
const QString bullet = QStringLiteral("•");

qreal lineHeight(const QFont& font)
{
    // Rounded up so the row metrics are whole pixels.
    return std::ceil(QFontMetricsF(font).height());
}

// One line of plain text at the left of `box`, cut with an ellipsis when it does not fit.
void drawLine(QPainter& painter, TextWidths& widths, const QRectF& box, const QFont& font, const QColor& color,
              const QString& text)
{
    if (box.width() <= 0)
        return;
    painter.setFont(font);
    painter.setPen(color);
    // The kept width is the text's own rounded up and one more: only a text
    // within two pixels of the room is measured exactly.
    const qreal width = widths.of(font, text);
    // Example: a text measured at 97.3 is kept as 99. In a box 98.5 wide, 99 misses but 97 does
    // not, so the exact advance is taken: 97.3 fits and the text is drawn whole. In a box 96 wide
    // it counts as not fitting, with no exact measure.
    const bool fits = width <= box.width()
        || (width - 2 <= box.width() && QFontMetricsF(font).horizontalAdvance(text) <= box.width());
    LineText::draw(painter, box, Qt::AlignLeft | Qt::AlignVCenter, text, fits);
}

// A symbol centred in `box`, as the plain buttons draw theirs.
void drawSymbol(QPainter& painter, const QRectF& box, const QString& symbol, int size, const QColor& color)
{
    // A fully transparent colour, such as a button at zero opacity, draws nothing and makes no
    // pixmap.
    if (color.alpha() == 0)
        return;
    // The pixmap is made at the device's pixel ratio so it stays sharp; 1 when the painter has no
    // device.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap image = Icons::pixmap(symbol, size, color, ratio);
    // The corner is rounded to whole units so the symbol does not straddle pixels.
    const QPointF corner(std::round(box.center().x() - size / 2.0), std::round(box.center().y() - size / 2.0));
    painter.drawPixmap(QRectF(corner, QSizeF(size, size)), image, QRectF(image.rect()));
}

using DetailParts = RecordingRowDelegate::DetailParts;

} // namespace

qreal TextWidths::of(const QFont& font, const QString& text)
{
    // Titles come and go with the library: forget everything now and then.
    if (m_kept.size() > 20000)
        m_kept.clear();
    // The font's key and the text are joined by a unit separator, so the same text in two fonts
    // gets two entries.
    QString key = font.key();
    key += QChar(0x1f);
    key += text;
    const auto found = m_kept.constFind(key);
    if (found != m_kept.cend())
        return *found;
    // Rounded up and one more: 40.2 is kept as 42, the margin drawLine relies on.
    const qreal width = std::ceil(QFontMetricsF(font).horizontalAdvance(text)) + 1;
    m_kept.insert(key, width);
    return width;
}

RecordingRowDelegate::RecordingRowDelegate(const RecordingListModel* model, QObject* parent)
    : QAbstractItemDelegate(parent)
    , m_model(model)
    , m_titleMedium(Style::font(13, TextWeight::medium))
    , m_titleSemibold(Style::font(13, TextWeight::semibold))
    , m_detail(Style::font(11))
    , m_bullet(Style::font(9))
    , m_duration(Style::monospacedFont(11))
    , m_badge(Style::font(10, TextWeight::semibold))
{
    // The title takes the taller of its two weights, so a row keeps its height when the weight
    // changes.
    const qreal title = std::max(lineHeight(m_titleMedium), lineHeight(m_titleSemibold));
    const qreal detail = std::max({lineHeight(m_detail), lineHeight(m_duration), lineHeight(m_bullet)});
    // The third line is the quote line, never shorter than its icon.
    m_rowMetrics = {title, detail, std::max(lineHeight(m_detail), quoteIconSide)};
    // The status line of the recording in progress mixes the badge, bullet and duration fonts.
    m_activeMetrics = {title, std::max({lineHeight(m_badge), lineHeight(m_bullet), lineHeight(m_duration)})};
}

RecordingRowGeometry::Content RecordingRowDelegate::content(int row) const
{
    // Asked for every row at each layout of the list: only what sets the height.
    const RecordingRowRules::State state = m_model->state(row);
    RecordingRowGeometry::Content content;
    content.isEditing = state.isEditing;
    content.hasQuote = m_model->hasQuote(row);
    content.showsButtons = RecordingRowRules::showsRowButtons(state);
    const auto check = RecordingRowRules::mergeCheck(state);
    content.hasCheckBox = check != RecordingRowRules::MergeCheck::none;
    // Only the box kind of mark takes clicks; other marks are drawn but inert.
    content.checkBoxTakesClicks = check == RecordingRowRules::MergeCheck::box;
    return content;
}

RecordingRowGeometry RecordingRowDelegate::recordingGeometry(const QRect& cell, int row) const
{
    return RecordingRowGeometry(QRectF(cell), m_rowMetrics, content(row));
}

ActiveRowGeometry RecordingRowDelegate::activeGeometry(const QRect& cell) const
{
    const auto& active = m_model->activeRow();
    // With no active row, the layout is the one without editing.
    return ActiveRowGeometry(QRectF(cell), m_activeMetrics, active && active->isEditing);
}

QSize RecordingRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    // isActiveRow being true is taken to mean that activeRow holds a value.
    const qreal height = m_model->isActiveRow(row)
        ? ActiveRowGeometry::cellHeight(m_activeMetrics, m_model->activeRow()->isEditing)
        : RecordingRowGeometry::cellHeight(m_rowMetrics, content(row));
    // The width is the view's; the height is rounded up to whole pixels.
    return {option.rect.width(), static_cast<int>(std::ceil(height))};
}

void RecordingRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Saved and restored so the antialiasing, pens and fonts set below do not reach the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool active = m_model->isActiveRow(index.row());
    if (active)
        paintActive(*painter, option.rect);
    else
        paintRecording(*painter, option.rect, index.row());
    // The row the keys act on while the list holds the keyboard: in merge
    // mode no fill shows it.
    if (option.state & QStyle::State_HasFocus) {
        const QRectF box = active ? activeGeometry(option.rect).background()
                                  : recordingGeometry(option.rect, index.row()).background();
        const qreal radius = active ? ActiveRowGeometry::cornerRadius : RecordingRowGeometry::cornerRadius;
        painter->setPen(QPen(Style::color(ColorRole::accent), 1.5));
        painter->setBrush(Qt::NoBrush);
        // Inset by half the 1.5 pen width so the stroke lies wholly inside the row's background,
        // with the fill's corner radius.
        painter->drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    }
    painter->restore();
}

void RecordingRowDelegate::paintRecording(QPainter& painter, const QRect& cell, int row) const
{
    RecordingRowRules::State state = m_model->state(row);
    // Hover is not part of the model's state; it is laid over from m_hoveredRow.
    state.isHovered = row == m_hoveredRow;
    const RecordingItem& item = m_model->recording(row);
    const RecordingRowGeometry geometry = recordingGeometry(cell, row);

    RoundedBox::paint(painter, geometry.background(), RecordingRowGeometry::cornerRadius,
                      Style::color(RecordingRowRules::fill(state)));
    // The check box rect is empty when the row shows no merge mark.
    if (!geometry.checkBox().isEmpty()) {
        const auto check = RecordingRowRules::mergeCheckLook(state);
        drawSymbol(painter, geometry.checkBox(), check.symbol, mergeCheckSize, Style::color(check.tint));
    }
    // While editing, the rename field lies over the title line (see updateEditorGeometry), so the
    // title is not drawn under it.
    if (!state.isEditing) {
        drawLine(painter, m_widths, geometry.titleLine(),
                 RecordingRowRules::titleWeight(state) == TextWeight::semibold ? m_titleSemibold : m_titleMedium,
                 Style::color(ColorRole::primary), item.title);
    }
    paintDetailLine(painter, geometry.detailLine(), row);

    if (!geometry.quoteLine().isEmpty()) {
        const QRectF line = geometry.quoteLine();
        drawSymbol(painter, QRectF(line.left(), line.top(), quoteIconSide, line.height()), QStringLiteral("text.quote"),
                   static_cast<int>(quoteIconSide), Style::color(ColorRole::secondary));
        const qreal textLeft = line.left() + quoteIconSide + quoteSpacing;
        drawLine(painter, m_widths, QRectF(textLeft, line.top(), line.right() - textLeft, line.height()), m_detail,
                 Style::color(ColorRole::secondary), m_model->quote(row));
    }

    // Both buttons are drawn only when the rename button has room; their opacities come from the
    // row rules.
    if (!geometry.renameButton().isEmpty()) {
        drawSymbol(painter, geometry.renameButton(), QStringLiteral("pencil"), 13,
                   Style::color(ColorRole::secondary, RecordingRowRules::renameButtonOpacity(state)));
        drawSymbol(painter, geometry.exportButton(), QStringLiteral("arrow.down.circle"), 14,
                   Style::color(ColorRole::blue, RecordingRowRules::exportButtonOpacity(state)));
    }
}

namespace {

DetailParts layoutDetail(TextWidths& widths, const QRectF& line, const RecordingItem& item, const QString& date,
                         const RecordingRowRules::State& state, const QFont& detail, const QFont& bulletFont,
                         const QFont& duration, const QFont& badge)
{
    using Badge = RecordingRowRules::Badge;
    const QList<Badge> badges = RecordingRowRules::badges(state);
    // Bullet, duration and the spinners keep their width. When the line is
    // short the status texts give way first ("Transcr…"), the date only
    // once they are down to their spinners.
    const qreal bulletWidth = widths.of(bulletFont, bullet);
    const qreal durationWidth = widths.of(duration, item.formattedDuration());
    const bool transcribing = badges.contains(Badge::transcribing);
    const bool enhancing = badges.contains(Badge::enhancing);
    const qreal transcribingText
        = transcribing ? badgeSpacing + widths.of(badge, RecordingRowRules::badgeText(Badge::transcribing, state)) : 0;
    const qreal enhancingText
        = enhancing ? badgeSpacing + widths.of(badge, RecordingRowRules::badgeText(Badge::enhancing, state)) : 0;
    // Each fixed part counts the gap before it; the date's place is what is left.
    qreal fixed = detailSpacing + bulletWidth + detailSpacing + durationWidth;
    if (badges.contains(Badge::enhancedAvailable))
        fixed += detailSpacing + enhancedBadgeSide;
    if (transcribing)
        fixed += detailSpacing + spinnerSide;
    if (enhancing)
        fixed += detailSpacing + spinnerSide;
    const qreal dateWidth = std::clamp(line.width() - fixed, 0.0, widths.of(detail, date));
    qreal textRoom = std::max(0.0, line.width() - fixed - dateWidth);
    const auto shareText = [&textRoom](qreal wanted) {
        const qreal given = std::min(wanted, textRoom);
        textRoom -= given;
        return given;
    };
    // The transcribing text is served first; enhancing gets only what it leaves.
    const qreal transcribingWidth = transcribing ? spinnerSide + shareText(transcribingText) : 0;
    const qreal enhancingWidth = enhancing ? spinnerSide + shareText(enhancingText) : 0;

    DetailParts parts;
    qreal x = line.left();
    // Places parts left to right with a gap after each; parts never taken stay empty rects, which
    // the painters skip.
    const auto take = [&](qreal width) {
        const QRectF part(x, line.top(), width, line.height());
        x += width + detailSpacing;
        return part;
    };
    parts.date = take(dateWidth);
    parts.bullet = take(bulletWidth);
    parts.duration = take(durationWidth);
    if (badges.contains(Badge::enhancedAvailable))
        parts.enhanced = take(enhancedBadgeSide);
    if (transcribing)
        parts.transcribing = take(transcribingWidth);
    if (enhancing)
        parts.enhancing = take(enhancingWidth);
    return parts;
}

void paintProgressBadge(QPainter& painter, TextWidths& widths, const QRectF& box, const QFont& font, const Tint& tint, const QString& text,
                        int step)
{
    const QColor color = Style::color(tint);
    // The spinner sits at the badge's left, centred on the line; the text takes the rest and is
    // cut when short.
    const QRectF spinner(box.left(), box.center().y() - spinnerSide / 2, spinnerSide, spinnerSide);
    ActivitySpinner::paint(painter, spinner, color, step);
    const qreal textLeft = spinner.right() + badgeSpacing;
    drawLine(painter, widths, QRectF(textLeft, box.top(), box.right() - textLeft, box.height()), font, color, text);
}

} // namespace

// Uses the same layout as detailParts and enhancedBadge, so what is painted lies where those
// report.
void RecordingRowDelegate::paintDetailLine(QPainter& painter, const QRectF& line, int row) const
{
    const RecordingItem& item = m_model->recording(row);
    const RecordingRowRules::State state = m_model->state(row);
    const QString date = item.formattedDate();
    const DetailParts parts = layoutDetail(m_widths, line, item, date, state, m_detail, m_bullet, m_duration, m_badge);
    const QColor secondary = Style::color(ColorRole::secondary);
    drawLine(painter, m_widths, parts.date, m_detail, secondary, date);
    // The bullet is drawn at 0.6 opacity of the secondary colour.
    drawLine(painter, m_widths, parts.bullet, m_bullet, Style::color(ColorRole::secondary, 0.6), bullet);
    drawLine(painter, m_widths, parts.duration, m_duration, secondary, item.formattedDuration());
    if (!parts.enhanced.isEmpty())
        drawSymbol(painter, parts.enhanced, QStringLiteral("sparkles"), static_cast<int>(enhancedBadgeSide),
                   Style::color(ColorRole::purple));
    if (!parts.transcribing.isEmpty())
        paintProgressBadge(painter, m_widths, parts.transcribing, m_badge, {ColorRole::accent},
                           RecordingRowRules::badgeText(RecordingRowRules::Badge::transcribing, state), m_spinnerStep);
    if (!parts.enhancing.isEmpty())
        paintProgressBadge(painter, m_widths, parts.enhancing, m_badge, {ColorRole::purple},
                           RecordingRowRules::badgeText(RecordingRowRules::Badge::enhancing, state), m_spinnerStep);
}

RecordingRowDelegate::DetailParts RecordingRowDelegate::detailParts(const QRectF& line, int row) const
{
    const RecordingItem& item = m_model->recording(row);
    return layoutDetail(m_widths, line, item, item.formattedDate(), m_model->state(row), m_detail, m_bullet,
                        m_duration, m_badge);
}

// The date's full cached width, before the layout cuts it to the room.
qreal RecordingRowDelegate::dateWidth(int row) const
{
    return m_widths.of(m_detail, m_model->recording(row).formattedDate());
}

// Empty when the row shows no enhanced badge.
QRectF RecordingRowDelegate::enhancedBadge(const QRectF& line, int row) const
{
    const RecordingItem& item = m_model->recording(row);
    return layoutDetail(m_widths, line, item, item.formattedDate(), m_model->state(row), m_detail, m_bullet,
                        m_duration, m_badge)
        .enhanced;
}

void RecordingRowDelegate::paintActive(QPainter& painter, const QRect& cell) const
{
    // Called only for the active row, so activeRow is taken to hold a value.
    const auto& active = *m_model->activeRow();
    const ActiveRowGeometry geometry = activeGeometry(cell);
    // The sidebar always shows this row in its selected look.
    const auto look = ActiveRowRules::look(true, m_hoveredRow == 0);

    // The box is inset half a unit on each side so its border stroke stays within the cell.
    RoundedBox::paint(painter, geometry.background().adjusted(0.5, 0.5, -0.5, -0.5), ActiveRowGeometry::cornerRadius,
                      Style::color(look.fill), Style::color(look.border));

    // The dot is drawn on every paint; only the parts below test the painted region.
    RecordingDot::paint(painter, geometry.dot().center(), active.isPaused, m_pulse);
    // An empty region means the whole row. Otherwise a part outside it is skipped, so a repaint of
    // the dot alone does not redraw the text.
    const auto painted = [this](const QRectF& part) {
        return m_paintedRegion.isEmpty() || m_paintedRegion.intersects(part.toAlignedRect());
    };
    if (!active.isEditing && painted(geometry.titleLine())) {
        drawLine(painter, m_widths, geometry.titleLine(), look.titleWeight == TextWeight::semibold ? m_titleSemibold : m_titleMedium,
                 Style::color(ColorRole::primary), active.title);
    }

    const QRectF line = geometry.statusLine();
    if (painted(line)) {
        const auto status = ActiveRowRules::statusLine(active.isPaused);
        const QString elapsed = ActiveRowRules::formattedDuration(active.duration);
        // The state may be cut short, the time never.
        const qreal bulletWidth = m_widths.of(m_bullet, bullet);
        const qreal timeWidth = m_widths.of(m_duration, elapsed);
        const qreal statusWidth = std::clamp(line.width() - 2 * statusSpacing - bulletWidth - timeWidth, 0.0,
                                             m_widths.of(m_badge, status.text));
        qreal x = line.left();
        drawLine(painter, m_widths, QRectF(x, line.top(), statusWidth, line.height()), m_badge,
                 Style::color(status.color), status.text);
        x += statusWidth + statusSpacing;
        drawLine(painter, m_widths, QRectF(x, line.top(), bulletWidth, line.height()), m_bullet,
                 Style::color(ColorRole::secondary, 0.6), bullet);
        x += bulletWidth + statusSpacing;
        drawLine(painter, m_widths, QRectF(x, line.top(), timeWidth, line.height()), m_duration,
                 Style::color(ColorRole::secondary), elapsed);
    }

    // Both buttons are redrawn when the region touches either.
    if (!geometry.renameButton().isEmpty() && painted(geometry.renameButton().united(geometry.stopButton()))) {
        drawSymbol(painter, geometry.renameButton(), QStringLiteral("pencil"), 13,
                   Style::color(ColorRole::secondary, look.renameButtonOpacity));
        drawSymbol(painter, geometry.stopButton(), QStringLiteral("stop.circle.fill"), 15,
                   Style::color(ColorRole::red, look.stopButtonOpacity));
    }
}

QString RecordingRowDelegate::toolTipAt(const QRect& cell, int row, const QPoint& point) const
{
    if (m_model->isActiveRow(row)) {
        // The recording in progress has tooltips only on its two buttons.
        switch (activeGeometry(cell).partAt(point)) {
        case ActiveRowGeometry::Part::renameButton:
            return QStringLiteral("Rename recording in progress");
        case ActiveRowGeometry::Part::stopButton:
            return QStringLiteral("Stop & save recording");
        default:
            return {};
        }
    }
    const RecordingRowGeometry geometry = recordingGeometry(cell, row);
    // The source's mark is no control but tells what it is all the same.
    if (geometry.checkBox().contains(point))
        return RecordingRowRules::mergeCheckLook(m_model->state(row)).toolTip;
    switch (geometry.partAt(point)) {
    case RecordingRowGeometry::Part::renameButton:
        return QStringLiteral("Rename recording");
    case RecordingRowGeometry::Part::exportButton:
        return QStringLiteral("Export MP3 to Downloads");
    default:
        break;
    }
    // The badge is found through the same detail layout that painting uses.
    if (enhancedBadge(geometry.detailLine(), row).contains(point))
        return QStringLiteral("Studio Enhanced Voice available");
    // An empty text means no tooltip.
    return {};
}

QWidget* RecordingRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Parented to the widget the view passes, which owns it by Qt's parent-child rule.
    return new RowRenameEditor(parent);
}

void RecordingRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const
{
    const QRectF line = m_model->isActiveRow(index.row()) ? activeGeometry(option.rect).titleLine()
                                                          : recordingGeometry(option.rect, index.row()).titleLine();
    // The field covers the row's title line, the one paintRecording and paintActive leave blank
    // while editing.
    editor->setGeometry(line.toAlignedRect());
}
