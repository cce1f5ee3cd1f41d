#pragma once

#include <QWidget>

class QPushButton;

namespace BrevantApp {

class AppViewModel;

// Three small copy buttons under the hero's route line: the listen address, the target, and
// the initiator's discovery command for the listen address, so nobody has to retype them
// into a terminal. They copy what the service uses (the saved configuration), and the
// target button is disabled, saying why, until a target is known.
class StatusCopyRow : public QWidget {
    Q_OBJECT

public:
    explicit StatusCopyRow(AppViewModel& viewModel, QWidget* parent = nullptr);

private:
    void redraw();

    AppViewModel& viewModel_;
    QPushButton* target_;
    QPushButton* command_;
};

} // namespace BrevantApp
