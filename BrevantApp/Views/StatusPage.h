#pragma once

#include <QWidget>

namespace BrevantApp {

class AppViewModel;
class DetailGrid;
class FirstRunNotice;
class StatusHeroPanel;
class StatusQuickGrid;

// The page of the status section: whether forwarding works, where it forwards to, the
// four service controls, and the endpoint, forwarder and latest error underneath.
class StatusPage : public QWidget {
    Q_OBJECT

public:
    explicit StatusPage(AppViewModel& viewModel, QWidget* parent = nullptr);

private:
    void redrawTarget();
    void redrawDetails();

    AppViewModel& viewModel_;
    // Made first: above the hero, it comes first in the tab order too.
    FirstRunNotice* notice_;
    StatusHeroPanel* hero_;
    StatusQuickGrid* quickGrid_;
    DetailGrid* details_;
};

} // namespace BrevantApp
