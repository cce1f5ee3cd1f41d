#pragma once

#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Models/Url.h"

#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

namespace BrevantApp {

class ServiceState;

// The settings page's edits, owned by the settings editing and never overwritten by a
// snapshot. It holds only what the user changed; every field the user left alone shows the
// saved configuration, whatever the controller reports next. So a snapshot can never undo
// typing, and an untouched field never freezes an old value (a moved target, the recent
// ports) that a later save would write back. UI thread only.
class SettingsDraft : public QObject {
    Q_OBJECT

public:
    // The draft texts that can be wrong, in the order they are checked.
    enum class Problem { discoveryURL, listenPort };

    explicit SettingsDraft(const ServiceState& state, QObject* parent = nullptr);

    // A trimmed http(s) URL with a host, as typed (an upper-case scheme is kept).
    static std::optional<BrevantCore::Url> validDiscoveryURL(const QString& text);
    // A decimal listen port 1024-65535, optional sign, surrounding white space allowed.
    static std::optional<std::int64_t> validListenPort(const QString& text);

    // What the fields show: the user's edit, else the saved value.
    QString listenHost() const;
    QString listenPortText() const;
    QString discoveryURLText() const;
    std::int64_t checkIntervalSeconds() const;
    std::int64_t failureThreshold() const;
    std::int64_t logRetentionDays() const;
    bool autoStart() const;
    bool desktopNotifications() const;
    // The language setting's code, empty for the desktop's.
    QString language() const;

    void setListenHost(const QString& text);
    void setListenPortText(const QString& text);
    void setDiscoveryURLText(const QString& text);
    void setCheckIntervalSeconds(std::int64_t seconds);
    void setFailureThreshold(std::int64_t threshold);
    void setLogRetentionDays(std::int64_t days);
    // Only the start-at-login switch sets this.
    void setAutoStart(bool enabled);
    void setDesktopNotifications(bool enabled);
    void setLanguage(const QString& code);

    // Every field the page edits back to its default, start at login excepted (that one
    // follows the switch alone).
    void resetToDefaults();
    // Drops every edit: the fields show the saved configuration again.
    void discard();

    // The configuration the window shows as the current one: the saved one with the edits
    // that apply as typed (listen host, the numbers, start at login, notifications, language); the listen
    // port and discovery URL texts count once saved.
    BrevantCore::ForwarderConfig workingConfig() const;
    // The first draft text that is wrong, if any.
    std::optional<Problem> problem() const;
    // Every draft text that is wrong, in the form's order (the listen port, then the URL).
    QList<Problem> problems() const;
    // The saved configuration with every edit applied (its target and recent ports always the
    // saved ones); none while a draft text is wrong.
    std::optional<BrevantCore::ForwarderConfig> config() const;
    // Whether saving now would change the saved configuration (a wrong draft text counts).
    bool hasUnsavedChanges() const;
    // Rewrites the two draft texts the way the configuration will store them ("+18082" and
    // " 18082" become "18082", surrounding spaces leave the URL).
    void normaliseTexts();

signals:
    // A field shows something else: an edit, a reset, a discard or a new saved configuration.
    void changed();

private:
    const BrevantCore::ForwarderConfig& saved() const;
    template <class T> void edit(std::optional<T>& field, const T& value);
    void savedConfigMayHaveChanged();

    const ServiceState& state_;
    BrevantCore::ForwarderConfig lastSaved_;
    std::optional<std::string> listenHost_;
    std::optional<QString> listenPortText_;
    std::optional<QString> discoveryURLText_;
    std::optional<std::int64_t> checkIntervalSeconds_;
    std::optional<std::int64_t> failureThreshold_;
    std::optional<std::int64_t> logRetentionDays_;
    std::optional<bool> autoStart_;
    std::optional<bool> desktopNotifications_;
    std::optional<std::string> language_;
};

} // namespace BrevantApp
