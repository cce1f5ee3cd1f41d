/*
 * Keeps the formatted log text for display; each refresh reads through a queue, replaces the text
 * and then runs the caller's continuation.
 */
#include "BrevantApp/Service/LogPreview.h"

#include "BrevantApp/Service/ControllerQueue.h"
#include "BrevantCore/Logging/LogPreviewFormatter.h"

namespace BrevantApp {

LogPreview::LogPreview(ControllerQueue& queue, QObject* parent) : QObject(parent), queue_(queue) {}

void LogPreview::refresh(std::function<void()> then)
{
    refreshAfter(queue_, std::move(then));
}

void LogPreview::refreshAfter(ControllerQueue& queue, std::function<void()> then)
{
    queue.readLogs(this, [this, then = std::move(then)](const QString& log) {
        setText(QString::fromStdString(BrevantCore::LogPreviewFormatter::displayText(
            log.toStdString(), BrevantCore::LogPreviewFormatter::defaultMaxLines)));
        // Runs even when the text came back unchanged, since callers wait for the read and not for
        // changed().
        if (then) {
            then();
        }
    });
}

void LogPreview::setText(const QString& text)
{
    if (text_ != text) {
        text_ = text;
        emit changed();
    }
}

} // namespace BrevantApp
