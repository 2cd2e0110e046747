/*
 * The settings window's content: a tab bar, a scrolling page and a footer with the version line
 * and Done. Only one section exists at a time: selecting a tab builds a fresh page with that tab's
 * section and gives it to the scroll area, which drops the previous one. All sections share one
 * BoundSettings made here, and the general and storage sections share a services object that is
 * either borrowed from the caller or owned. Done, Escape and an unclaimed Return all end in
 * doneRequested.
 */
#include "views/settings/SettingsView.h"

#include "common/Settings.h"
#include "models/AppVersion.h"
#include "services/meetings/MeetingDetector.h"
#include "viewmodels/LibraryViewModel.h"
#include "viewmodels/RecorderViewModel.h"
#include "viewmodels/RecordingViewModel.h"
#include "views/common/Accessibility.h"
#include "views/common/FocusRing.h"
#include "views/settings/AiSection.h"
#include "views/settings/AudioSection.h"
#include "views/settings/BoundSettings.h"
#include "views/settings/DesktopSettingsServices.h"
#include "views/settings/GeneralSection.h"
#include "views/settings/SettingsForm.h"
#include "views/settings/SettingsTabButton.h"
#include "views/settings/StorageSection.h"
#include "views/style/Style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

using SettingsRules::SettingsTab;

namespace {

// The whole view's fixed size, applied in the constructor.
constexpr int viewWidth = 540;
constexpr int viewHeight = 500;
// The scroll area never shrinks below this height.
constexpr int scrollMinimumHeight = 380;
constexpr int sectionPadding = 24;

// A strip painted in one palette colour across its whole width.
QWidget* makeStrip(QPalette::ColorRole fill, QWidget* parent)
{
    auto* strip = new QWidget(parent);
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    // The colour is copied from the parent's palette once, at creation.
    palette.setColor(QPalette::Window, parent->palette().color(fill));
    strip->setPalette(palette);
    return strip;
}

} // namespace

// The usual path: the shared Settings and a DesktopSettingsServices owned by the view.
SettingsView::SettingsView(RecordingViewModel& vm, QWidget* parent)
    : SettingsView(vm, Settings::shared(), nullptr, std::make_unique<DesktopSettingsServices>(MeetingDetector::shared()),
                   parent)
{
}

// Borrows the caller's services, so they must outlive the view.
SettingsView::SettingsView(RecordingViewModel& vm, Settings& settings, SettingsServices& services, QWidget* parent)
    : SettingsView(vm, settings, &services, nullptr, parent)
{
}

// m_services is the borrowed pointer when it is non-null, otherwise the owned one.
SettingsView::SettingsView(RecordingViewModel& vm, Settings& settings, SettingsServices* services,
                           std::unique_ptr<SettingsServices> ownServices, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_ownServices(std::move(ownServices))
    , m_services(services ? services : m_ownServices.get())
    , m_settings(new BoundSettings(settings, this))
{
    setObjectName(QStringLiteral("settingsView"));
    setFixedSize(viewWidth, viewHeight);
    // build must come first, since selectTab puts the first page into m_scroll.
    build();
    selectTab(SettingsTab::general);
    // The focus ring gets the view as its argument and is not stored here.
    new FocusRing(this);
    // Escape closes the window from anywhere in it, also when no control holds the keyboard.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &SettingsView::doneRequested);
}

// The owned services, if any, are destroyed through m_ownServices.
SettingsView::~SettingsView() = default;

void SettingsView::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Top to bottom: tab bar, divider, scroll area taking all spare height, divider, footer.
    column->addWidget(makeTabBar());
    column->addWidget(SettingsForm::makeDivider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("settingsScrollArea"));
    // Resizable, so each page is stretched to the viewport's width and needs no horizontal bar.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setMinimumHeight(scrollMinimumHeight);
    // Not a stop of its own: Tab goes to the controls and scrolls each into view.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The cards stand out in the control colour on the window's own.
    m_scroll->viewport()->setBackgroundRole(QPalette::Window);
    column->addWidget(m_scroll, 1);

    column->addWidget(SettingsForm::makeDivider(this));
    column->addWidget(makeFooter());
}

QWidget* SettingsView::makeTabBar()
{
    // The tab bar is on the Base colour and the footer on the Window colour.
    QWidget* bar = makeStrip(QPalette::Base, this);
    bar->setObjectName(QStringLiteral("settingsTabBar"));
    Accessibility::markTabList(bar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(6);
    row->addStretch(1);
    // One button per tab in allTabs order, centred between two stretches and stored by tab, so
    // selectTab can mark the chosen one.
    for (SettingsTab tab : SettingsRules::allTabs()) {
        auto* button = new SettingsTabButton(SettingsRules::tabSymbol(tab), SettingsRules::rawValue(tab), bar);
        button->setObjectName(SettingsRules::rawValue(tab));
        // Captures tab by value, so each button selects its own tab.
        connect(button, &QAbstractButton::clicked, this, [this, tab] { selectTab(tab); });
        m_tabButtons.insert(tab, button);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    return bar;
}

QWidget* SettingsView::makeFooter()
{
    QWidget* footer = makeStrip(QPalette::Window, this);
    footer->setObjectName(QStringLiteral("settingsFooter"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 12, 20, 12);
    QLabel* version = SettingsForm::makeLabel(AppVersion::settingsFooterString(), 11, true, footer);
    version->setObjectName(QStringLiteral("versionLine"));
    row->addWidget(version);
    row->addStretch(1);
    m_done = new QPushButton(QStringLiteral("Done"), footer);
    m_done->setObjectName(QStringLiteral("settingsDoneButton"));
    // Marked as the default button; keyPressEvent clicks it when Return reaches the view.
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &SettingsView::doneRequested);
    row->addWidget(m_done);
    return footer;
}

void SettingsView::selectTab(SettingsTab tab)
{
    // Every button's highlight is updated and the page rebuilt even when the same tab is chosen
    // again.
    m_selectedTab = tab;
    for (auto it = m_tabButtons.cbegin(); it != m_tabButtons.cend(); ++it)
        it.value()->setSelected(it.key() == tab);

    // Made without a parent; setWidget gives it to the scroll area.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("settingsPage"));
    page->setBackgroundRole(QPalette::Window);
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(sectionPadding, sectionPadding, sectionPadding, sectionPadding);
    column->setSpacing(20);
    // Each section gets only what it uses: the bound settings, the services, or one part of the
    // view model.
    switch (tab) {
    case SettingsTab::general:
        m_section = new GeneralSection(*m_settings, *m_services, page);
        break;
    case SettingsTab::audio:
        m_section = new AudioSection(m_vm.sources(), *m_settings, page);
        break;
    case SettingsTab::ai:
        m_section = new AiSection(m_vm.recorder(), *m_settings, page);
        break;
    case SettingsTab::storage:
        m_section = new StorageSection(m_vm.library(), *m_services, page);
        break;
    }
    column->addWidget(m_section);
    column->addStretch(1);
    // The previous page and its section go with the scroll area's old widget.
    m_scroll->setWidget(page);
}

void SettingsView::keyPressEvent(QKeyEvent* event)
{
    // Return reaches here only where no control took it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Goes through the button, so its clicked signal emits doneRequested just as a pointer
        // press does.
        m_done->click();
        return;
    }
    // Other keys go to the base class, which ignores them so they pass to the parent.
    QWidget::keyPressEvent(event);
}
