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
    void redrawSelection();
    void choose(int row);

    AppViewModel& viewModel_;
    QListWidget* sections_;
    QStackedWidget* pages_;
    StatusPage* statusPage_;
    SettingsPage* settingsPage_;
    LogsPage* logsPage_;
};

} // namespace BrevantApp
