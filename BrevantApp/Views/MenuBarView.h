#pragma once

#include "BrevantCore/Models/ServiceStatus.h"

#include <QIcon>
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace BrevantApp {

class AppViewModel;

// The tray icon and its status menu: the service status, the listen address and the
// forwarder as inactive entries, then opening the console, the four service actions and
// quitting. The icon and the tool tip follow the service status. The menu is handed to
// the tray once and its entries change in place, because some tray hosts lose a menu
// that is replaced. A left click on the icon runs the click action: the shell makes it show
// or hide the window, as desktop users expect of a tray icon; until told, it opens the console.
class MenuBarView : public QObject {
    Q_OBJECT

public:
    MenuBarView(AppViewModel& viewModel, std::function<void()> openMainWindow, std::function<void()> quitApp,
                QObject* parent = nullptr);
    ~MenuBarView() override;

    QSystemTrayIcon& trayIcon() const { return *tray_; }
    QMenu& menu() const { return *menu_; }

    // Puts the icon into the tray; call once a tray host is there.
    void show();
    // What a left click on the icon does.
    void setClickAction(std::function<void()> action);

private:
    void addTextItems();
    QAction* addButton(const QString& symbol, const QString& text, std::function<void()> action);
    void redrawTexts();
    void redrawStatus();

    AppViewModel& viewModel_;
    std::function<void()> openMainWindow_;
    std::function<void()> quitApp_;
    std::function<void()> clickAction_;
    // Declared before the tray icon, which refers to it, so it outlives the icon.
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    QAction* statusItem_ = nullptr;
    QAction* listenItem_ = nullptr;
    QAction* targetItem_ = nullptr;
    QAction* runtimeItem_ = nullptr;
    QAction* connectionsItem_ = nullptr;
    // The status whose icon the tray shows, and the icons drawn so far.
    std::optional<BrevantCore::ServiceStatus> shownIconStatus_;
    std::map<BrevantCore::ServiceStatus, QIcon> icons_;
};

} // namespace BrevantApp
