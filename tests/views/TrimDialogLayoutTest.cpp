// The trim question keeps its margins around its message and buttons,
// whatever the length of the message and the room a window manager offers.
#include "views/detail/TrimConfirmDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(TrimDialogLayout, ButtonsAndMessageKeepTheDialogsMargins)
{
    const struct {
        double start;
        double end;
        QSize offered; // what the window is resized to, as a window manager might
    } cases[] = {
        {0, 0.6, {}},
        {65, 130.5, {}},
        {4505, 27000.5, {}},
        {65, 130.5, {200, 60}},
        {65, 130.5, {1200, 600}},
    };
    for (const auto& c : cases) {
        TrimConfirmDialog dialog(c.start, c.end);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        if (c.offered.isValid())
            dialog.resize(c.offered);
        QApplication::processEvents();
        const std::string what = dialog.message().toStdString() + " offered " + std::to_string(c.offered.width());
        for (QPushButton* button : {dialog.saveAsNewButton(), dialog.replaceButton(), dialog.cancelButton()}) {
            const QRect at(button->mapTo(&dialog, QPoint(0, 0)), button->size());
            EXPECT_GE(at.left(), 20) << what;
            EXPECT_GE(dialog.width() - at.right() - 1, 20) << what;
            EXPECT_GE(dialog.height() - at.bottom() - 1, 16) << what;
            EXPECT_GE(button->height(), button->sizeHint().height()) << what;
        }
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            const int needs = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            EXPECT_GE(label->height(), needs) << what << " " << label->text().toStdString();
        }
    }
}
