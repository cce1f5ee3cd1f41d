#pragma once

#include "BrevantApp/Views/RoundedPanel.h"

class QLabel;
class QLineEdit;

namespace BrevantApp {

class AppViewModel;
class IntegerField;
class ToggleSwitch;

// The grouped box of labelled settings rows. Fields edit the model's working copy and
// drafts directly; the start-at-login switch goes through the model's action and always
// shows what the model holds afterwards.
class SettingsForm : public RoundedPanel {
    Q_OBJECT

public:
    explicit SettingsForm(AppViewModel& viewModel, QWidget* parent = nullptr);

    QLineEdit* listenHostField() const { return listenHost_; }
    QLineEdit* listenPortField() const { return listenPort_; }
    QLineEdit* discoveryURLField() const { return discoveryURL_; }
    IntegerField* checkIntervalField() const { return checkInterval_; }
    IntegerField* failureThresholdField() const { return failureThreshold_; }
    IntegerField* logRetentionField() const { return logRetention_; }
    ToggleSwitch* autoStartSwitch() const { return autoStart_; }

private:
    // The start-at-login switch's binding: reads config().autoStart, writes through
    // setAutoStartPreference, then shows config().autoStart again, which the model may
    // have left unchanged when the login entry could not be written.
    void autoStartBinding(bool wanted);
    void redrawConfig();
    // Every change of a draft while the page is shown means unsaved edits.
    void markEditing();

    AppViewModel& viewModel_;
    QLineEdit* listenHost_;
    QLineEdit* listenPort_;
    QLineEdit* discoveryURL_;
    IntegerField* checkInterval_;
    IntegerField* failureThreshold_;
    IntegerField* logRetention_;
    ToggleSwitch* autoStart_;
    QLabel* autoStartStatus_;
    // What the service makes of a check interval below its minimum.
    QLabel* checkIntervalNote_;
};

} // namespace BrevantApp
