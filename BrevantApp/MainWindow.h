#pragma once

#include <QWidget>

namespace BrevantApp {

class AppViewModel;
class MainWindowView;

// The application's one main window, titled "Quorel", around MainWindowView. Closing it
// only hides it: the application, the tray icon and the forwarder go on, a hidden window
// has no taskbar entry, and showing it again brings back the same window with the section
// chosen before (the selection lives in the model).
class MainWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 980;
    static constexpr int minimumHeight = 680;

    explicit MainWindow(AppViewModel& viewModel, QWidget* parent = nullptr);

    MainWindowView& content() const { return *content_; }

protected:
    // Accepted, never vetoed: a session logout must not be held up by the window.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    MainWindowView* content_;
};

} // namespace BrevantApp
