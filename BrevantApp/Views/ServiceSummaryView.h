#pragma once

#include <QWidget>

class QLabel;

namespace BrevantApp {

class AppViewModel;
class StatusDot;

// The foot of the sidebar: the service status with its coloured dot (and, while the target
// does not answer, why), the listen address,
// the note that closing the window keeps the tray, and the button that quits.
class ServiceSummaryView : public QWidget {
    Q_OBJECT

public:
    explicit ServiceSummaryView(AppViewModel& viewModel, QWidget* parent = nullptr);

private:
    void redraw();

    AppViewModel& viewModel_;
    StatusDot* dot_;
    QLabel* title_;
    QLabel* listenAddress_;
    // Why the target does not answer, shown only while it does not.
    QLabel* explanation_;
};

} // namespace BrevantApp
