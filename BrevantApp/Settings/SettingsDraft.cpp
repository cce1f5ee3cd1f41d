/*
 * Lays the user's edits over the configuration held by ServiceState. An empty optional lets its
 * getter read through to the saved value, so a new snapshot shows at once; a filled one wins over
 * it until discard() or another edit. The setters go through edit(), which signals only when the
 * stored edit differs. config() checks the two text fields and merges everything into one complete
 * configuration, which the caller saves before calling discard() to return to the saved values.
 */
#include "BrevantApp/Settings/SettingsDraft.h"

#include "BrevantApp/Service/ServiceState.h"

#include <QRegularExpression>
#include <QUrl>

namespace BrevantApp {

using BrevantCore::ForwarderConfig;
using BrevantCore::Url;

// Only a reference to the state is kept, and each getter may read through it, so the state has to
// outlive the draft.
SettingsDraft::SettingsDraft(const ServiceState& state, QObject* parent)
    : QObject(parent), state_(state), lastSaved_(state.savedConfig())
{
    connect(&state_, &ServiceState::changed, this, &SettingsDraft::savedConfigMayHaveChanged);
}

std::optional<Url> SettingsDraft::validDiscoveryURL(const QString& text)
{
    // Strict parsing refuses text that the tolerant mode would repair, such as a space in the
    // path. An address typed without a scheme, like "example.com/x", parses as relative and is
    // refused too.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return std::nullopt;
    }
    if (url.host().isEmpty()) {
        return std::nullopt;
    }
    // The text itself is kept, as typed; the core's parser must take it as well.
    return Url::parse(text.toStdString());
}

std::optional<std::int64_t> SettingsDraft::validListenPort(const QString& text)
{
    // The pattern settles the form and toLongLong the size: "+18082" gives 18082, "80.5" does not
    // match, and thirty digits match but overflow, which leaves fits false.
    static const QRegularExpression decimal(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !decimal.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    bool fits = false;
    const qlonglong value = trimmed.toLongLong(&fits, 10);
    if (!fits || !ForwarderConfig::isValidListenPort(value)) {
        return std::nullopt;
    }
    return value;
}

const ForwarderConfig& SettingsDraft::saved() const
{
    return state_.savedConfig();
}

QString SettingsDraft::listenHost() const
{
    return QString::fromStdString(listenHost_.value_or(saved().listenHost));
}

QString SettingsDraft::listenPortText() const
{
    return listenPortText_.value_or(QString::number(saved().listenPort));
}

QString SettingsDraft::discoveryURLText() const
{
    return discoveryURLText_.value_or(QString::fromStdString(saved().discoveryURL.absoluteString()));
}

std::int64_t SettingsDraft::checkIntervalSeconds() const
{
    return checkIntervalSeconds_.value_or(saved().checkIntervalSeconds);
}

std::int64_t SettingsDraft::failureThreshold() const
{
    return failureThreshold_.value_or(saved().failureThreshold);
}

std::int64_t SettingsDraft::logRetentionDays() const
{
    return logRetentionDays_.value_or(saved().logRetentionDays);
}

bool SettingsDraft::autoStart() const
{
    return autoStart_.value_or(saved().autoStart);
}

bool SettingsDraft::desktopNotifications() const
{
    return desktopNotifications_.value_or(saved().desktopNotifications);
}

QString SettingsDraft::language() const
{
    return QString::fromStdString(language_.value_or(saved().language));
}

template <class T> void SettingsDraft::edit(std::optional<T>& field, const T& value)
{
    // An empty optional never equals a value, so setting a field to what is already saved still
    // stores an edit and emits changed(). hasUnsavedChanges() compares values, so such an edit
    // alone does not count as a change.
    if (field == value) {
        return;
    }
    field = value;
    emit changed();
}

void SettingsDraft::setListenHost(const QString& text)
{
    edit(listenHost_, text.toStdString());
}

void SettingsDraft::setListenPortText(const QString& text)
{
    edit(listenPortText_, text);
}

void SettingsDraft::setDiscoveryURLText(const QString& text)
{
    edit(discoveryURLText_, text);
}

void SettingsDraft::setCheckIntervalSeconds(std::int64_t seconds)
{
    edit(checkIntervalSeconds_, seconds);
}

void SettingsDraft::setFailureThreshold(std::int64_t threshold)
{
    edit(failureThreshold_, threshold);
}

void SettingsDraft::setLogRetentionDays(std::int64_t days)
{
    edit(logRetentionDays_, days);
}

void SettingsDraft::setAutoStart(bool enabled)
{
    edit(autoStart_, enabled);
}

void SettingsDraft::setDesktopNotifications(bool enabled)
{
    edit(desktopNotifications_, enabled);
}

void SettingsDraft::setLanguage(const QString& code)
{
    edit(language_, code.toStdString());
}

void SettingsDraft::resetToDefaults()
{
    // The defaults are stored as edits, not cleared to empty, because an empty field would show
    // the saved value. Assigning directly instead of through edit() gives one changed() at the
    // end, so no listener sees a half-reset form. A pending autoStart_ edit stays as it is.
    const ForwarderConfig& defaults = ForwarderConfig::defaults();
    listenHost_ = defaults.listenHost;
    listenPortText_ = QString::number(defaults.listenPort);
    discoveryURLText_ = QString::fromStdString(defaults.discoveryURL.absoluteString());
    checkIntervalSeconds_ = defaults.checkIntervalSeconds;
    failureThreshold_ = defaults.failureThreshold;
    logRetentionDays_ = defaults.logRetentionDays;
    desktopNotifications_ = defaults.desktopNotifications;
    language_ = defaults.language;
    emit changed();
}

void SettingsDraft::discard()
{
    listenHost_.reset();
    listenPortText_.reset();
    discoveryURLText_.reset();
    checkIntervalSeconds_.reset();
    failureThreshold_.reset();
    logRetentionDays_.reset();
    autoStart_.reset();
    desktopNotifications_.reset();
    language_.reset();
    emit changed();
}

std::optional<SettingsDraft::Problem> SettingsDraft::problem() const
{
    // validDiscoveryURL() does not trim, so each caller does; validListenPort() trims by itself.
    // The text checked is the one shown, so an untouched field is judged by its saved value.
    if (!validDiscoveryURL(discoveryURLText().trimmed())) {
        return Problem::discoveryURL;
    }
    if (!validListenPort(listenPortText())) {
        return Problem::listenPort;
    }
    return std::nullopt;
}

QList<SettingsDraft::Problem> SettingsDraft::problems() const
{
    QList<Problem> found;
    if (!validListenPort(listenPortText())) {
        found << Problem::listenPort;
    }
    if (!validDiscoveryURL(discoveryURLText().trimmed())) {
        found << Problem::discoveryURL;
    }
    return found;
}

ForwarderConfig SettingsDraft::workingConfig() const
{
    // Starting from the saved configuration carries over the fields that have no edit here. The
    // listen port and discovery URL also stay at their saved values, so this works even while
    // their texts are wrong.
    ForwarderConfig result = saved();
    result.listenHost = listenHost().toStdString();
    result.checkIntervalSeconds = checkIntervalSeconds();
    result.failureThreshold = failureThreshold();
    result.autoStart = autoStart();
    result.logRetentionDays = logRetentionDays();
    result.desktopNotifications = desktopNotifications();
    result.language = language().toStdString();
    return result;
}

std::optional<ForwarderConfig> SettingsDraft::config() const
{
    const auto url = validDiscoveryURL(discoveryURLText().trimmed());
    const auto port = validListenPort(listenPortText());
    if (!url || !port) {
        return std::nullopt;
    }
    ForwarderConfig result = workingConfig();
    result.listenPort = *port;
    result.discoveryURL = *url;
    return result;
}

bool SettingsDraft::hasUnsavedChanges() const
{
    // A wrong text yields no configuration and counts as a change, so a caller goes on to
    // validation instead of skipping the save. Spelling does not count: " 18082" over a saved
    // 18082 compares equal.
    const auto draft = config();
    return !draft || *draft != saved();
}

void SettingsDraft::normaliseTexts()
{
    // Both texts are parsed before either is rewritten, since edit() emits changed() in between.
    // Only fields the user edited are touched; rewriting an empty one would turn it into an edit
    // that hides later saved values.
    const auto url = validDiscoveryURL(discoveryURLText().trimmed());
    const auto port = validListenPort(listenPortText());
    if (url && discoveryURLText_) {
        edit(discoveryURLText_, QString::fromStdString(url->absoluteString()));
    }
    if (port && listenPortText_) {
        edit(listenPortText_, QString::number(*port));
    }
}

void SettingsDraft::savedConfigMayHaveChanged()
{
    // The state's signal also arrives when the configuration is the same, so the copy in
    // lastSaved_ decides whether the fields need refreshing. Edits are left in place either way.
    if (state_.savedConfig() == lastSaved_) {
        return;
    }
    lastSaved_ = state_.savedConfig();
    emit changed();
}

} // namespace BrevantApp
