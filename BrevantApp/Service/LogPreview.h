#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace BrevantApp {

class ControllerQueue;

// The newest lines of the service log as the logs page shows them (at most
// LogPreviewFormatter::defaultMaxLines, newest first). Every refresh, whoever asks for it
// (start-up, a health check, an action, a save, the page's own button), reads the log
// through the controller's queue, so it comes after the operation that wrote the lines.
// UI thread only.
class LogPreview : public QObject {
    Q_OBJECT

public:
    explicit LogPreview(ControllerQueue& queue, QObject* parent = nullptr);

    QString text() const { return text_; }
    // Reads the log anew; then runs once the new text is in place.
    void refresh(std::function<void()> then = {});

signals:
    void changed();

private:
    void setText(const QString& text);

    ControllerQueue& queue_;
    QString text_;
};

} // namespace BrevantApp
