#pragma once

#include "BrevantApp/Views/RoundedPanel.h"

class QLabel;
class QPushButton;

namespace BrevantApp {

class AppViewModel;
class StatusBadge;

// The top panel of the status page, in the colour of the service status: the big status
// badge, title, subtitle and route line, and the four service controls.
class StatusHeroPanel : public RoundedPanel {
    Q_OBJECT

public:
    StatusHeroPanel(AppViewModel& viewModel, const QString& targetText, QWidget* parent = nullptr);

    // The status page hands in the target text whenever the resolved target changes.
    void setTargetText(const QString& targetText);

private:
    void redraw();

    AppViewModel& viewModel_;
    QString targetText_;
    StatusBadge* badge_;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* route_;
};

} // namespace BrevantApp
