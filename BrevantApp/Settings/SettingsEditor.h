#pragma once

#include "BrevantApp/Settings/SettingsDraft.h"
#include "BrevantCore/Models/ForwarderConfig.h"

#include <QObject>
#include <QString>
#include <functional>

namespace BrevantCore {
struct ServiceSnapshot;
} // namespace BrevantCore

namespace BrevantApp {

class AutoStartEntry;
class ServiceChannel;
class ServiceState;

// The settings page's editing: saves the draft through the controller, restores defaults,
// switches start at login, saves pending edits before a service action, and keeps the
// feedback line under the form in step with what the fields show. A save happens only when
// the draft differs from the saved configuration. UI thread only.
class SettingsEditor : public QObject {
    Q_OBJECT

public:
    SettingsEditor(ServiceChannel& channel, ServiceState& state, SettingsDraft& draft,
                   AutoStartEntry& autoStart, QObject* parent = nullptr);

    QString feedbackText() const { return feedbackText_; }
    bool feedbackIsError() const { return feedbackIsError_; }
    // The fields a save refused, each to be marked with its message; a field leaves the list
    // as soon as its text is right.
    QList<SettingsDraft::Problem> fieldProblems() const { return fieldProblems_; }
    // The message shown next to a refused field.
    static QString fieldMessage(SettingsDraft::Problem problem);

    // Validates the draft and saves it (a running forwarder restarts on the new settings).
    void save();
    // Puts the defaults into the fields; nothing is saved until the user saves.
    void reset();
    // Installs or removes the login entry; the preference is saved with the next save.
    void setAutoStartPreference(bool enabled);
    // For the service actions: saves what the user changed first; then(true) when nothing
    // was pending or the save went through, then(false) after a wrong draft or a failed save.
    void savePendingThen(std::function<void(bool)> then);

signals:
    void feedbackChanged();

private:
    bool validateDraft();
    void send(const BrevantCore::ForwarderConfig& config,
              std::function<void(const BrevantCore::ServiceSnapshot&)> then);
    void showSaveResult(const BrevantCore::ServiceSnapshot& snapshot);
    void setFeedback(const QString& text, bool isError);
    void setFieldProblems(QList<SettingsDraft::Problem> problems);

    ServiceChannel& channel_;
    ServiceState& state_;
    SettingsDraft& draft_;
    AutoStartEntry& autoStart_;
    QString feedbackText_;
    bool feedbackIsError_ = false;
    QList<SettingsDraft::Problem> fieldProblems_;
};

} // namespace BrevantApp
