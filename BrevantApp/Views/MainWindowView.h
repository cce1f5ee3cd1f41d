#pragma once

#include <QWidget>

class QListWidget;
class QStackedWidget;

namespace BrevantApp {

class AppViewModel;
class LogsPage;
class SettingsPage;
class StatusPage;

// The content of the main window: a sidebar with the application's name, the three
// sections, the service summary and the quit button, and beside it the page of the
// selected section. The selection lives in the model, so it survives closing the window.
// Window concerns (title, icon, what closing does) belong to whoever embeds it.
class MainWindowView : public QWidget {
    Q_OBJECT

public:
    explicit MainWindowView(AppViewModel& viewModel, QWidget* parent = nullptr);

    QListWidget* sectionList() const { return sections_; }
    QStackedWidget* pages() const { return pages_; }
    StatusPage* statusPage() const { return statusPage_; }
    SettingsPage* settingsPage() const { return settingsPage_; }
    LogsPage* logsPage() const { return logsPage_; }

private:
    QWidget* buildSidebar();
    // Ctrl+W and Esc close (hide) the window, Ctrl+Q quits, Ctrl+1/2/3 choose a section,
    // Ctrl+S saves on the settings page and F5 refreshes on the logs page.
    void installShortcuts();
    // Tab runs from the sidebar's list down the page shown, then to the quit button.
    void orderTabs();
    void redrawSelection();
    void choose(int row);

    AppViewModel& viewModel_;
    QListWidget* sections_;
    QStackedWidget* pages_;
    StatusPage* statusPage_;
    SettingsPage* settingsPage_;
    LogsPage* logsPage_;
    QWidget* quitButton_ = nullptr;
};

} // namespace BrevantApp
