#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace BrevantApp {

class AppViewModel;

// The page of the logs section: the newest service log lines, newest first, as selectable
// monospaced text, with copy, open-folder, refresh and clear buttons.
class LogsPage : public QWidget {
    Q_OBJECT

public:
    explicit LogsPage(AppViewModel& viewModel, QWidget* parent = nullptr);

    QPlainTextEdit* logView() const { return logView_; }

private:
    void redraw();
    // Reads the log through the model's controller queue and stores the prepared preview.
    void refresh();
    void openFolder();

    AppViewModel& viewModel_;
    QPlainTextEdit* logView_;
};

} // namespace BrevantApp
