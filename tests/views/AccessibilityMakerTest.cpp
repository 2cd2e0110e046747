// A widget with an interface of its own is asked for it again while it is
// destroyed (hiding announces itself); by then it is a plain QWidget, which
// its maker must never be handed as its own type.
#include "views/common/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class LabelledPanel : public QWidget {
    Q_OBJECT
public:
    explicit LabelledPanel(int* wrongCasts)
    {
        Accessibility::useInterface(this, [wrongCasts](QWidget* widget) -> QAccessibleInterface* {
            if (!qobject_cast<LabelledPanel*>(widget))
                ++*wrongCasts;
            return new QAccessibleWidget(widget, QAccessible::Grouping, QStringLiteral("panel"));
        });
    }
};

} // namespace

TEST(AccessibilityMaker, AWidgetBeingDestroyedIsNotGivenToItsMaker)
{
    int wrongCasts = 0;
    auto* panel = new LabelledPanel(&wrongCasts);
    panel->show();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(panel);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Grouping);
    // Dropped, so the destruction's announcement asks for a new one.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
    delete panel;
    EXPECT_EQ(wrongCasts, 0);
}

#include "AccessibilityMakerTest.moc"
