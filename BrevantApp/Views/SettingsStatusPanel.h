#pragma once

#include "BrevantApp/Views/RoundedPanel.h"

#include <array>

class QLabel;

namespace BrevantApp {

class AppViewModel;
class CapsuleBadge;
class StatusBadge;
class StatusMetric;

// The panel above the settings form: the service state with its badge and description,
// the listen address, the check, start and stop controls, and four runtime facts.
class SettingsStatusPanel : public RoundedPanel {
    Q_OBJECT

public:
    explicit SettingsStatusPanel(AppViewModel& viewModel, QWidget* parent = nullptr);

    const StatusMetric* metric(int index) const { return metrics_.at(static_cast<std::size_t>(index)); }

private:
    void redrawStatus();
    void redrawFacts();

    AppViewModel& viewModel_;
    StatusBadge* badge_;
    QLabel* title_;
    CapsuleBadge* capsule_;
    QLabel* description_;
    QLabel* listenAddress_;
    // What 检查动态端口 found: the target, or that the cached one is in use and why.
    QLabel* checkResult_;
    std::array<StatusMetric*, 4> metrics_{};
};

} // namespace BrevantApp
