#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace BrevantApp {

class LineLimitedLabel;

// One captioned runtime fact in the settings panel; the value is monospaced when it reads
// like an address or a process id.
class StatusMetric : public QWidget {
    Q_OBJECT

public:
    StatusMetric(const QString& title, const QString& value, QWidget* parent = nullptr);

    QString title() const;
    QString value() const;
    void setValue(const QString& value);
    const LineLimitedLabel* valueLabel() const { return value_; }

private:
    QLabel* title_;
    LineLimitedLabel* value_;
};

} // namespace BrevantApp
