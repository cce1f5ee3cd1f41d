#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace BrevantApp {

class ControllerQueue;

// The newest lines of the service log as the logs page shows them (at most
// LogPreviewFormatter::defaultMaxLines, newest first). Every refresh, whoever asks for it
// (start-up, a health check, an action, a save, the page's own button), reads the log
// through a controller's queue, so it comes after the operation that wrote the lines: the
// first forwarder's queue, or the queue of the forwarder whose operation just ended, so an
// additional forwarder's answer never waits behind the first forwarder's hung lookup.
// UI thread only.
class LogPreview : public QObject {
    Q_OBJECT

public:
    explicit LogPreview(ControllerQueue& queue, QObject* parent = nullptr);

    QString text() const { return text_; }
    // Reads the log anew; then runs once the new text is in place.
    void refresh(std::function<void()> then = {});
    // The same, read through `queue`: after what is queued there, and only that.
    void refreshAfter(ControllerQueue& queue, std::function<void()> then = {});

signals:
    void changed();

private:
    void setText(const QString& text);

    ControllerQueue& queue_;
    QString text_;
};

} // namespace BrevantApp
