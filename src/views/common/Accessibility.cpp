/*
 * Lets widgets choose their screen-reader interface through dynamic properties read by one
 * accessibility factory, installed on first use. Marking a widget sets a property (tab, tab list,
 * role or a maker object) and drops any interface already built, so the next query goes through
 * the factory. The factory tries the maker first, then the role, then the tab mark, then the
 * tab-list mark; anything unmarked falls to Qt's default. Tooltip-to-name copying and a stored
 * value text complete the helpers.
 */
#include "views/common/Accessibility.h"

#include "views/common/ComboBoxInterface.h"
#include "views/common/MenuButtonInterface.h"
#include "views/common/ShownValueSliderInterface.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QToolButton>

namespace {

// Property names on the widgets; the factory reads them back, so each must match the setter that
// writes it.
constexpr char tabProperty[] = "nimbrelAccessibleTab";
constexpr char tabListProperty[] = "nimbrelAccessibleTabList";
constexpr char roleProperty[] = "nimbrelAccessibleRole";
constexpr char makerProperty[] = "nimbrelAccessibleMaker";
constexpr char valueProperty[] = "nimbrelAccessibleValue";

// Holds how a widget's interface is built; a child of the widget, so it
// goes with it. The widget's type is kept too: while the widget is being
// destroyed it is asked for its interface again (hiding announces itself),
// and by then it is a plain QWidget that the maker must not cast.
class InterfaceMaker : public QObject {
public:
    InterfaceMaker(QWidget* widget, std::function<QAccessibleInterface*(QWidget*)> maker)
        : QObject(widget)
        , type(widget->metaObject())
        , make(std::move(maker))
    {
    }
    // Compared with the widget's current class in the factory; during destruction that class is
    // QWidget, which does not inherit it, so the maker is skipped.
    const QMetaObject* const type;
    const std::function<QAccessibleInterface*(QWidget*)> make;
};

class TabInterface : public QAccessibleWidget {
public:
    explicit TabInterface(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::PageTab)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            // Read as written: the "&" of "AI & Recap" marks no shortcut key.
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? button()->text() : name;
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button()->isChecked();
        return state;
    }

    QStringList actionNames() const override
    {
        // Press is listed first, ahead of the widget's own actions.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction() && button()->isEnabled())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// Returns null for anything unmarked, which leaves Qt to build its usual interface.
QAccessibleInterface* interfaceFor(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (auto* maker = dynamic_cast<InterfaceMaker*>(object->property(makerProperty).value<QObject*>())) {
        // The maker must still be this widget's child and the widget still of the type it was made
        // for; otherwise the maker is ignored and the other marks are tried.
        if (maker->parent() == object && object->metaObject()->inherits(maker->type))
            return maker->make(widget);
    }
    const QVariant role = object->property(roleProperty);
    if (role.isValid())
        return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    if (object->property(tabProperty).toBool()) {
        if (auto* button = qobject_cast<QAbstractButton*>(object))
            return new TabInterface(button);
    }
    if (object->property(tabListProperty).toBool())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::PageTabList);
    return nullptr;
}

// An interface made before the widget was marked (the widget's own set-up
// announces changes while a screen reader listens) is dropped, so the next
// request builds the marked one.
void dropEarlierInterface(QWidget* widget, QAccessible::Role wanted)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    // Only an interface with another role is dropped; one that already has the wanted role is
    // kept.
    if (face && face->role() != wanted)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

// Any interface made before: the next request builds the new one.
void dropEarlierInterface(QWidget* widget)
{
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

void installFactoryOnce()
{
    // A function-local static runs the lambda once, thread-safely, however many marks are made.
    static const bool installed = [] {
        QAccessible::installFactory(&interfaceFor);
        return true;
    }();
    (void)installed;
}

// Copies a tooltip into the accessible name whenever the tooltip changes.
class ToolTipName : public QObject {
public:
    ToolTipName(QWidget* widget, QWidget* source)
        : QObject(widget)
        , m_widget(widget)
        , m_source(source)
    {
        source->installEventFilter(this);
        copy();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_source && event->type() == QEvent::ToolTipChange)
            copy();
        // Always false, so the event still reaches the source.
        return false;
    }

private:
    void copy()
    {
        if (m_widget && m_source)
            m_widget->setAccessibleName(m_source->toolTip());
    }

    // Guarded pointers: if either widget is destroyed first, copy does nothing.
    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_source;
};

} // namespace

namespace Accessibility {

void nameFromToolTip(QWidget* widget, QWidget* source)
{
    // Parented to widget, so the copier is deleted with it; with no source, the widget's own
    // tooltip is used.
    new ToolTipName(widget, source ? source : widget);
}

void markTab(QAbstractButton* button)
{
    installFactoryOnce();
    button->setProperty(tabProperty, true);
    dropEarlierInterface(button, QAccessible::PageTab);
}

void markTabList(QWidget* container)
{
    installFactoryOnce();
    container->setProperty(tabListProperty, true);
    dropEarlierInterface(container, QAccessible::PageTabList);
}

void setRole(QWidget* widget, QAccessible::Role role)
{
    installFactoryOnce();
    widget->setProperty(roleProperty, static_cast<int>(role));
    dropEarlierInterface(widget, role);
}

void useInterface(QWidget* widget, std::function<QAccessibleInterface*(QWidget*)> make)
{
    installFactoryOnce();
    // A second call deletes the earlier maker, so each widget keeps only one maker child.
    if (auto* earlier = dynamic_cast<InterfaceMaker*>(widget->property(makerProperty).value<QObject*>()))
        delete earlier;
    // Stored as a QObject pointer in a property; the factory recovers it with dynamic_cast.
    widget->setProperty(makerProperty, QVariant::fromValue<QObject*>(new InterfaceMaker(widget, std::move(make))));
    // Drops any interface whatever its role, because a new maker can give the same role with
    // different behaviour.
    dropEarlierInterface(widget);
}

void markComboBox(QComboBox* combo, const QString& label)
{
    combo->setAccessibleName(label);
    useInterface(combo, [](QWidget* widget) { return new ComboBoxInterface(static_cast<QComboBox*>(widget)); });
}

void markMenuButton(QToolButton* button, bool asPicker)
{
    useInterface(button, [asPicker](QWidget* widget) {
        return new MenuButtonInterface(static_cast<QToolButton*>(widget),
                                       asPicker ? QAccessible::ComboBox : QAccessible::ButtonMenu);
    });
}

// Stored on the widget for valueText to read back; setting it drops no interface.
void setValueText(QWidget* widget, const QString& text)
{
    widget->setProperty(valueProperty, text);
}

QString valueText(const QWidget* widget)
{
    return widget->property(valueProperty).toString();
}

void showValueAs(QAbstractSlider* slider, ShownScale scale)
{
    // The scale is moved into the lambda and copied into each new interface.
    useInterface(slider, [scale = std::move(scale)](QWidget* widget) {
        return new ShownValueSliderInterface(static_cast<QAbstractSlider*>(widget), scale);
    });
}

} // namespace Accessibility
