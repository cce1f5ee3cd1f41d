#pragma once

#include <QList>
#include <QWidget>

namespace BrevantApp {

class AppViewModel;
class LogView;

// The page of the logs section: the newest service log lines, newest first, as selectable
// monospaced text, with copy, open-folder, refresh and clear buttons.
class LogsPage : public QWidget {
    Q_OBJECT

public:
    explicit LogsPage(AppViewModel& viewModel, QWidget* parent = nullptr);

    LogView* logView() const { return logView_; }
    // Reads the log through the model's controller queue and stores the prepared preview.
    void refresh();
    // Puts the page's controls in tab order, top to bottom, once the page sits in its
    // window (moving a widget into another window loses its order); returns the last one.
    QWidget* orderTabs();

private:
    void redraw();
    void openFolder();
    // Clearing deletes the whole log: asks first, naming the file, with 取消 as the default.
    void confirmClear();

    AppViewModel& viewModel_;
    LogView* logView_;
    QList<QWidget*> buttons_;
};

} // namespace BrevantApp
