#pragma once

#include "BrevantApp/Views/RoundedPanel.h"

namespace BrevantApp {

class AppViewModel;

// The status page's notice while the discovery URL is still the shipped example: nothing
// can be forwarded until a real one is set, so it says so and offers to open the settings.
// Hidden as soon as the saved configuration names another URL.
class FirstRunNotice : public RoundedPanel {
    Q_OBJECT

public:
    explicit FirstRunNotice(AppViewModel& viewModel, QWidget* parent = nullptr);

private:
    void redraw();

    AppViewModel& viewModel_;
};

} // namespace BrevantApp
