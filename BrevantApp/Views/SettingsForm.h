#pragma once

#include "BrevantApp/Views/RoundedPanel.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace BrevantApp {

class AppViewModel;
class IntegerField;
class ToggleSwitch;

// The grouped box of labelled settings rows. Every field edits one value of the settings
// draft and shows what the draft shows; the start-at-login switch goes through the settings
// editing and always shows the login entry's real state.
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
    ToggleSwitch* desktopNotificationsSwitch() const { return desktopNotifications_; }
    QComboBox* languageBox() const { return language_; }

private:
    void redrawProblems();
    void redrawDraft();
    void redrawAutoStart();
    void redrawLanguage();

    AppViewModel& viewModel_;
    QLineEdit* listenHost_;
    QLineEdit* listenPort_;
    QLineEdit* discoveryURL_;
    // The messages next to a refused listen port and discovery URL.
    QLabel* listenPortMessage_;
    QLabel* discoveryURLMessage_;
    QFormLayout* form_ = nullptr;
    IntegerField* checkInterval_;
    IntegerField* failureThreshold_;
    IntegerField* logRetention_;
    ToggleSwitch* autoStart_;
    ToggleSwitch* desktopNotifications_;
    // Codes as item data: empty for the desktop's language.
    QComboBox* language_;
    QLabel* autoStartStatus_;
    // What the service makes of a check interval below its minimum.
    QLabel* checkIntervalNote_;
};

} // namespace BrevantApp
