/*
 * Keeps a tray icon and its menu in step with the service state. The constructor builds the menu
 * once and hands it to the tray, then signals from the state and the settings draft rewrite the
 * entries in place. A status change goes through redrawStatus, which sets the icon if needed and
 * then rewrites the texts; connection and draft changes go straight to redrawTexts. Commands flow
 * the other way, from menu entries to the view model or to the callbacks passed in.
 */
#include "BrevantApp/Views/MenuBarView.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Icons/SymbolIcon.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantApp/Settings/SettingsDraft.h"
#include "BrevantApp/Texts/DisplayTexts.h"
#include "BrevantApp/Texts/StatusPresentation.h"
#include "BrevantApp/Texts/StatusTexts.h"
#include "BrevantApp/Views/ServiceControlButtons.h"
#include "BrevantApp/Views/TrayIconImage.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace BrevantApp {

// The click action copies the member openMainWindow_, not the parameter, which has already been
// moved from. This relies on openMainWindow_ being declared before clickAction_.
MenuBarView::MenuBarView(AppViewModel& viewModel, std::function<void()> openMainWindow,
                         std::function<void()> quitApp, QObject* parent)
    : QObject(parent), viewModel_(viewModel), openMainWindow_(std::move(openMainWindow)),
      quitApp_(std::move(quitApp)), clickAction_(openMainWindow_), menu_(std::make_unique<QMenu>()),
      tray_(std::make_unique<QSystemTrayIcon>())
{
    menu_->setObjectName(QStringLiteral("trayMenu"));
    // Must run before the first redraw, which writes to the entries created here.
    addTextItems();
    menu_->addSeparator();
    addButton(QStringLiteral("macwindow"), tr("打开控制台"), [this] { openMainWindow_(); });
    menu_->addSeparator();
    // Enables and disables the entries added to it and marks the menu's default one; it is a child
    // of this view.
    auto* controls = new ServiceControlButtons(viewModel_.state(), this);
    using Action = ServiceControls::Action;
    controls->add(
        Action::start,
        addButton(QStringLiteral("play.fill"), tr("启动转发"), [this] { viewModel_.startService(); }),
        menu_.get());
    controls->add(
        Action::stop,
        addButton(QStringLiteral("stop.fill"), tr("停止转发"), [this] { viewModel_.stopService(); }),
        menu_.get());
    controls->add(
        Action::restart,
        addButton(QStringLiteral("arrow.clockwise"), tr("重启转发"), [this] { viewModel_.restartService(); }),
        menu_.get());
    controls->add(
        Action::check,
        addButton(QStringLiteral("checkmark.shield"), tr("立即检查"), [this] { viewModel_.checkNow(); }),
        menu_.get());
    // A disabled entry says why when the pointer rests on it.
    menu_->setToolTipsVisible(true);
    menu_->addSeparator();
    addButton(QStringLiteral("power"), tr("退出 Quorel"), [this] { quitApp_(); });

    tray_->setContextMenu(menu_.get());
    // Only a plain click is handled here; the context menu is opened through setContextMenu, so
    // other activation reasons are ignored.
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            clickAction_();
        }
    });

    connect(&viewModel_.state(), &ServiceState::changed, this, &MenuBarView::redrawStatus);
    // The number of connections does not affect the icon, so only the texts are rewritten.
    connect(&viewModel_.state(), &ServiceState::connectionsChanged, this, &MenuBarView::redrawTexts);
    // The listen address shows the host as typed.
    connect(&viewModel_.draft(), &SettingsDraft::changed, this, &MenuBarView::redrawTexts);
    // Fills the still empty entries and sets the first icon, so both are ready before show() is
    // called.
    redrawStatus();
}

// Defined here because the unique_ptr members need the complete QMenu and QSystemTrayIcon types,
// which the header only declares.
MenuBarView::~MenuBarView() = default;

void MenuBarView::show()
{
    tray_->show();
}

void MenuBarView::setClickAction(std::function<void()> action)
{
    clickAction_ = std::move(action);
}

void MenuBarView::addTextItems()
{
    QAction* title = menu_->addAction(QStringLiteral("Quorel"));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    // These entries start blank; redrawTexts gives them their text.
    statusItem_ = menu_->addAction(QString());
    listenItem_ = menu_->addAction(QString());
    targetItem_ = menu_->addAction(QString());
    runtimeItem_ = menu_->addAction(QString());
    connectionsItem_ = menu_->addAction(QString());
    // Information, not commands: shown as inactive entries.
    for (QAction* item : {title, statusItem_, listenItem_, targetItem_, runtimeItem_, connectionsItem_}) {
        item->setEnabled(false);
    }
}

QAction* MenuBarView::addButton(const QString& symbol, const QString& text, std::function<void()> action)
{
    const QColor symbolColor = QApplication::palette().color(QPalette::WindowText);
    QAction* button = menu_->addAction(SymbolIcon::icon(symbol, symbolColor), text);
    // Some tray hosts draw menus without icons unless told otherwise.
    button->setIconVisibleInMenu(true);
    // With this view as the context object, the connection ends when the view is destroyed.
    connect(button, &QAction::triggered, this, [action = std::move(action)] { action(); });
    return button;
}

void MenuBarView::redrawTexts()
{
    const ServiceState& state = viewModel_.state();
    // An unreachable target takes precedence over the title of the plain status.
    const QString menuTitle = state.targetUnreachable() ? StatusTexts::unreachableTitle()
                                                        : StatusPresentation::menuTitle(state.status());
    statusItem_->setText(tr("状态：%1").arg(menuTitle));
    // Read from the draft's working configuration, whereas the other entries come from the service
    // state.
    listenItem_->setText(
        tr("监听：%1").arg(DisplayTexts::listenAddressText(viewModel_.draft().workingConfig())));
    targetItem_->setText(tr("目标：%1").arg(DisplayTexts::targetText(state.currentTarget())));
    runtimeItem_->setText(tr("转发进程：%1").arg(DisplayTexts::runtimeDisplayText(state.socatRuntimeText())));
    connectionsItem_->setText(tr("活动连接：%1").arg(StatusTexts::connectionsText(state.snapshot())));
    tray_->setToolTip(StatusTexts::trayToolTip(state.status(), state.snapshot()));
}

void MenuBarView::redrawStatus()
{
    // A forwarder whose target does not answer shows the failure's icon.
    const BrevantCore::ServiceStatus status = viewModel_.state().toneStatus();
    // Drawing the icon (the application icon with its soft shadow, at seven sizes) is by far
    // the dearest part of a snapshot; a check that leaves the status as it was changes only
    // texts. Each status's icon is drawn once.
    if (status != shownIconStatus_) {
        // For the status sequence A, B, A the icon is drawn twice but set three times: the second
        // A is found in the map. The first call always gets here, because shownIconStatus_ starts
        // empty and so differs from every status.
        auto found = icons_.find(status);
        if (found == icons_.end()) {
            found = icons_.emplace(status, TrayIconImage::icon(status)).first;
        }
        tray_->setIcon(found->second);
        shownIconStatus_ = status;
    }
    // Runs even when the icon stays, since the texts can change under the same status.
    redrawTexts();
}

} // namespace BrevantApp
