#include "BrevantApp/Views/MainWindowView.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Icons/SymbolIcon.h"
#include "BrevantApp/Views/FittingScrollArea.h"
#include "BrevantApp/Views/LogsPage.h"
#include "BrevantApp/Views/ServiceSummaryView.h"
#include "BrevantApp/Views/SettingsPage.h"
#include "BrevantApp/Views/SidebarHeader.h"
#include "BrevantApp/Views/StatusPage.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace BrevantApp {

namespace {

// Row 0 of the list is the header; the sections follow in their own order.
constexpr int firstSectionRow = 1;

QString sectionSymbol(AppSection section)
{
    switch (section) {
    case AppSection::status:
        return QStringLiteral("circle.grid.2x2");
    case AppSection::settings:
        return QStringLiteral("gearshape");
    case AppSection::logs:
        return QStringLiteral("doc.text");
    }
    return {};
}

int indexOf(AppSection section)
{
    for (std::size_t index = 0; index < allAppSections.size(); ++index) {
        if (allAppSections[index] == section) {
            return static_cast<int>(index);
        }
    }
    return 0;
}

// A page with the detail area's 24-point margin; pages that can outgrow a small window
// scroll instead of squeezing their panels.
QWidget* framed(QWidget* page, bool scrolls)
{
    auto* inset = new QWidget;
    auto* layout = new QVBoxLayout(inset);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(page);
    if (!scrolls) {
        return inset;
    }
    // Asks for the page's whole height, so the window's first size can give every page
    // room without scrolling; narrower or lower than that, it scrolls both ways.
    return new FittingScrollArea(inset);
}

} // namespace

MainWindowView::MainWindowView(AppViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), sections_(new QListWidget), pages_(new QStackedWidget),
      statusPage_(new StatusPage(viewModel)), settingsPage_(new SettingsPage(viewModel)),
      logsPage_(new LogsPage(viewModel))
{
    setObjectName(QStringLiteral("mainWindowView"));
    setFont(ViewStyle::body());

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(1);
    splitter->addWidget(buildSidebar());

    pages_->setObjectName(QStringLiteral("pages"));
    // Indexed like allAppSections.
    pages_->addWidget(framed(statusPage_, true));
    // The settings page scrolls its form itself and keeps its save controls in sight.
    pages_->addWidget(framed(settingsPage_, false));
    pages_->addWidget(framed(logsPage_, false));
    pages_->setAutoFillBackground(true);
    pages_->setBackgroundRole(QPalette::Window);
    splitter->addWidget(pages_);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 860});

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    installShortcuts();
    orderTabs();

    connect(sections_, &QListWidget::currentRowChanged, this, &MainWindowView::choose);
    connect(&viewModel_, &AppViewModel::selectedSectionChanged, this, &MainWindowView::redrawSelection);
    redrawSelection();
}

QWidget* MainWindowView::buildSidebar()
{
    auto* sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setMinimumWidth(200);
    sidebar->setMaximumWidth(320);
    sidebar->setAutoFillBackground(true);
    QPalette sidebarPalette = sidebar->palette();
    sidebarPalette.setColor(QPalette::Window, ViewStyle::regularMaterial(sidebar->palette()));
    sidebar->setPalette(sidebarPalette);

    auto* column = new QVBoxLayout(sidebar);
    // The selection highlight keeps clear of the sidebar's edges.
    column->setContentsMargins(8, 8, 8, 0);
    column->setSpacing(0);

    sections_->setObjectName(QStringLiteral("sectionList"));
    sections_->setAccessibleName(tr("导航"));
    sections_->setFrameShape(QFrame::NoFrame);
    sections_->setIconSize(QSize(18, 18));
    sections_->setSpacing(1);
    sections_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette listPalette = sections_->palette();
    listPalette.setColor(QPalette::Base, Qt::transparent);
    sections_->setPalette(listPalette);
    sections_->viewport()->setAutoFillBackground(false);
    sections_->setStyleSheet(QStringLiteral("QListWidget { outline: 0; }"
                                            "QListWidget::item { padding: 6px 6px; border-radius: 6px; }"
                                            "QListWidget::item:selected { background: %1; color: %2; }")
                                 .arg(sections_->palette().color(QPalette::Highlight).name(),
                                      sections_->palette().color(QPalette::HighlightedText).name()));

    // The header is decoration: not selectable, so neither clicks nor arrow keys land on it.
    auto* header = new QListWidgetItem(sections_);
    header->setFlags(Qt::NoItemFlags);
    header->setData(Qt::AccessibleTextRole, tr("Quorel 系统托盘后台运行"));
    auto* headerWidget = new SidebarHeader;
    header->setSizeHint(headerWidget->sizeHint() + QSize(0, 8));
    sections_->setItemWidget(header, headerWidget);

    // Drawn, so that the selected row's symbol turns to the highlighted text colour with
    // its title instead of staying dark on the highlight.
    const QColor symbolColor = ViewStyle::primary(sections_->palette());
    const QColor selectedColor = sections_->palette().color(QPalette::HighlightedText);
    for (const AppSection section : allAppSections) {
        auto* item =
            new QListWidgetItem(SymbolIcon::drawnIcon(sectionSymbol(section), symbolColor, selectedColor),
                                appSectionTitle(section), sections_);
        item->setData(Qt::UserRole, static_cast<int>(section));
        item->setFont(ViewStyle::body());
    }
    column->addWidget(sections_, 1);
    auto* summary = new ServiceSummaryView(viewModel_, sidebar);
    quitButton_ = summary->findChild<QPushButton*>(QStringLiteral("quitButton"));
    column->addWidget(summary);
    // What `quorel --version` says, where a user looks for it when reporting a problem.
    auto* version = new QLabel(tr("版本 %1").arg(QStringLiteral(QUOREL_VERSION)), sidebar);
    version->setObjectName(QStringLiteral("versionLabel"));
    version->setFont(ViewStyle::caption());
    version->setAlignment(Qt::AlignCenter);
    version->setContentsMargins(0, 0, 0, 6);
    QPalette versionPalette = version->palette();
    versionPalette.setColor(QPalette::WindowText, ViewStyle::secondary(version->palette()));
    version->setPalette(versionPalette);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(version);
    return sidebar;
}

void MainWindowView::installShortcuts()
{
    const auto add = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        // Anywhere in the window, whichever control has the focus.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { window()->close(); });
    add(QKeySequence(Qt::Key_Escape), [this] { window()->close(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { viewModel_.quitApplication(); });
    const Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3};
    for (std::size_t index = 0; index < allAppSections.size() && index < std::size(digits); ++index) {
        const AppSection section = allAppSections[index];
        add(QKeySequence(Qt::CTRL | digits[index]),
            [this, section] { viewModel_.setSelectedSection(section); });
    }
    add(QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
        if (viewModel_.selectedSection() == AppSection::settings) {
            settingsPage_->save();
        }
    });
    add(QKeySequence(Qt::Key_F5), [this] {
        if (viewModel_.selectedSection() == AppSection::logs) {
            logsPage_->refresh();
        }
    });
}

void MainWindowView::orderTabs()
{
    // The pages order their own controls; the quit button, at the foot of the sidebar,
    // comes after the page rather than between the section list and the page.
    QWidget* lastOfPages = logsPage_->orderTabs();
    if (quitButton_) {
        QWidget::setTabOrder(lastOfPages, quitButton_);
    }
}

void MainWindowView::redrawSelection()
{
    const int index = indexOf(viewModel_.selectedSection());
    if (sections_->currentRow() != firstSectionRow + index) {
        sections_->setCurrentRow(firstSectionRow + index);
    }
    pages_->setCurrentIndex(index);
}

void MainWindowView::choose(int row)
{
    const int index = row - firstSectionRow;
    if (index < 0 || index >= static_cast<int>(allAppSections.size())) {
        // Nothing selectable chosen (the header, or a cleared selection): show the model's.
        redrawSelection();
        return;
    }
    viewModel_.setSelectedSection(allAppSections[static_cast<std::size_t>(index)]);
}

} // namespace BrevantApp
