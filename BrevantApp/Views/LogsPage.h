#pragma once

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

private:
    void redraw();
    // Reads the log through the model's controller queue and stores the prepared preview.
    void refresh();
    void openFolder();
    // Clearing deletes the whole log: asks first, naming the file, with 取消 as the default.
    void confirmClear();

    AppViewModel& viewModel_;
    LogView* logView_;
};

} // namespace BrevantApp
