/*
 * Makes gallery states for the tray menu in three recorder states, for the main window's app menu
 * shown open, and for the about panel; each state opens the scene first. Menus are pictured by
 * grabbing them after polishing and sizing. trayMenuPicture paints a filled menu, the tray icon
 * and its tool tip onto a dark canvas. The window-menu state paints the menu's grab onto the
 * window's grab, just below the menu button.
 */
#include "AppGalleryStates.h"

#include "app/AboutPanel.h"
#include "app/AppCommands.h"
#include "app/MenuBarManager.h"
#include "app/SettingsWindowController.h"
#include "app/TrayIcons.h"
#include "common/Settings.h"
#include "views/window/MainWindow.h"

#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace {

// A menu as it shows when open, beside the tray icon it belongs to.
QPixmap trayMenuPicture(const TrayMenu::State& state)
{
    // The action handler is empty: the menu is only grabbed, never used.
    QMenu menu;
    MenuBarManager::fillMenu(menu, TrayMenu::entries(state), [](TrayMenu::Action) {});
    menu.ensurePolished();
    menu.adjustSize();
    const QPixmap items = menu.grab();
    const int iconSide = 22;
    // The extra size leaves room for the icon row above and margins around, so a 200 by 150 menu
    // gives a 246 by 188 picture.
    QPixmap picture(items.width() + iconSide + 24, items.height() + iconSide + 16);
    picture.fill(QColor(0x30, 0x30, 0x30));
    QPainter painter(&picture);
    const QIcon icon = TrayIcons::icon(TrayMenu::button(state).look);
    painter.drawPixmap(picture.width() - iconSide - 8, 6, icon.pixmap(iconSide, iconSide));
    painter.drawPixmap(8, iconSide + 10, items);
    painter.setPen(Qt::white);
    // The text box ends 8 px left of the icon, so the right-aligned tool tip sits beside it on the
    // icon's row.
    painter.drawText(QRect(8, 6, picture.width() - iconSide - 24, iconSide), Qt::AlignRight | Qt::AlignVCenter,
                     TrayMenu::button(state).toolTip);
    return picture;
}

} // namespace

QList<GalleryState> appGalleryStates()
{
    return {
        {"tray-menu-idle",
         [](GalleryScene& scene) {
             scene.open();
             scene.showPicture(trayMenuPicture({RecorderState::idle, 0, true}));
         }},
        {"tray-menu-recording",
         [](GalleryScene& scene) {
             scene.open();
             scene.showPicture(trayMenuPicture({RecorderState::recording, 754.3, true}));
         }},
        {"tray-menu-paused",
         [](GalleryScene& scene) {
             scene.open();
             scene.showPicture(trayMenuPicture({RecorderState::paused, 125, false}));
         }},
        {"window-menu-open",
         [](GalleryScene& scene) {
             MainWindow& window = scene.open();
             // Static, so it outlives each scene; it is built once and reused by the dark-palette
             // pass.
             static SettingsWindowController settingsWindow(Settings::shared());
             auto* commands = new AppCommands(settingsWindow, [] {}, &window);
             commands->install(*window.appMenu(), window);
             scene.settle();
             QMenu* menu = window.appMenu();
             menu->ensurePolished();
             menu->adjustSize();
             QPixmap picture = window.grab();
             QPainter painter(&picture);
             const QToolButton* button = window.menuButton();
             // This is the button's bottom-right corner: the menu's right edge lines up with it, 2
             // px lower.
             const QPoint below = button->mapTo(&window, QPoint(button->width(), button->height()));
             painter.drawPixmap(below.x() - menu->width(), below.y() + 2, menu->grab());
             scene.showPicture(picture);
         }},
        {"about-panel",
         [](GalleryScene& scene) {
             scene.open();
             AboutPanel* panel = AboutPanel::showAboutPanel();
             scene.settle();
             scene.showPicture(panel->grab());
             panel->close();
         }},
    };
}
