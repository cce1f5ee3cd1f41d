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
    // The minimum and the first size, each made smaller where the screen's available area,
    // less the window manager's frame, is: a 1280 × 720 screen (2560 × 1440 at scale 2) has
    // no room for 980 × 680 under a title bar and a panel, and the pages scroll instead.
    // The first height grows to what the tallest page asks for where there is room.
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
    // Minimum size within the available area of the window's screen, frame included.
    void fitToScreen();
    // The frame the window manager puts around the window, or a usual one before it has.
    QSize frameAllowance() const;
    QSize roomForContent() const;
    // Shrinks and moves the framed window into the available area once its frame is known.
    void keepFrameOnScreen();

    bool frameKnown_ = false;
    static constexpr int guessedTitleBar = 30;
    static constexpr int guessedBorder = 2;

    MainWindowView* content_;
    QMetaObject::Connection screenConnection_;
};

} // namespace BrevantApp
