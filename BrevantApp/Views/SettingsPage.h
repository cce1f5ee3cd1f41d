#pragma once

#include <QWidget>

namespace BrevantApp {

class AppViewModel;
class FeedbackLabel;
class SettingsForm;
class SettingsStatusPanel;

// The page of the settings section: the service state above, the settings form, and the
// restore-defaults and save controls with the outcome of the last settings action.
class SettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPage(AppViewModel& viewModel, QWidget* parent = nullptr);

    SettingsForm* form() const { return form_; }
    FeedbackLabel* feedback() const { return feedback_; }
    // Saves as 保存设置 does, with a number still being typed committed first.
    void save();

private:
    AppViewModel& viewModel_;
    SettingsStatusPanel* statusPanel_;
    SettingsForm* form_;
    FeedbackLabel* feedback_;
};

} // namespace BrevantApp
