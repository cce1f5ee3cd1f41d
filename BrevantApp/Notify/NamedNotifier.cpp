/*
 * Wraps another notifier and puts a forwarder's name before each summary; the rest passes through
 * unchanged. The notifier handed over is owned here and must not be null.
 */
#include "BrevantApp/Notify/NamedNotifier.h"

#include <QCoreApplication>

namespace BrevantApp {

NamedNotifier::NamedNotifier(QString name, std::unique_ptr<DesktopNotifying> notifier)
    : name_(std::move(name)), notifier_(std::move(notifier))
{
}

// Both values go into one arg() call, so a name containing "%2" is not itself filled in.
QString NamedNotifier::summaryFor(const QString& name, const QString& summary)
{
    //: A notification's summary for one of several forwarders: its name, then the summary.
    return QCoreApplication::translate("BrevantApp::NamedNotifier", "%1：%2").arg(name, summary);
}

void NamedNotifier::show(const DesktopNotification& notification)
{
    auto named = notification;
    named.summary = summaryFor(name_, notification.summary);
    notifier_->show(named);
}

void NamedNotifier::close(NotificationKind kind)
{
    notifier_->close(kind);
}

void NamedNotifier::setActionHandler(ActionHandler handler)
{
    notifier_->setActionHandler(std::move(handler));
}

} // namespace BrevantApp
