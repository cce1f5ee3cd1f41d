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
    // The minimum and the first size, each made smaller where the screen's available area
    // is: a 1280 × 720 screen (1920 × 1080 at 150 %) has no room for 980 × 680 under a panel,
    // and the pages scroll instead.
    static constexpr int minimumWidth = 980;
    static constexpr int minimumHeight = 680;
    static constexpr int defaultWidth = 1100;
    static constexpr int defaultHeight = 760;

    explicit MainWindow(AppViewModel& viewModel, QWidget* parent = nullptr);

    MainWindowView& content() const { return *content_; }

protected:
    // Accepted, never vetoed: a session logout must not be held up by the window.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Minimum size within the available area of the window's screen.
    void fitToScreen();

    MainWindowView* content_;
    QMetaObject::Connection screenConnection_;
};

} // namespace BrevantApp
