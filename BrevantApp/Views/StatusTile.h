#pragma once

#include "BrevantApp/Views/RoundedPanel.h"

#include <QString>

class QLabel;

namespace BrevantApp {

class LineLimitedLabel;

// One of the four facts under the hero panel: a small symbol and caption, and the value
// in up to two lines, monospaced when it reads like an address or a process id.
class StatusTile : public RoundedPanel {
    Q_OBJECT

public:
    StatusTile(const QString& title, const QString& value, const QString& systemImage,
               QWidget* parent = nullptr);

    QString title() const;
    QString value() const;
    void setValue(const QString& value);
    // The value's label, so its font can be checked.
    const LineLimitedLabel* valueLabel() const { return value_; }

private:
    QLabel* title_;
    LineLimitedLabel* value_;
};

} // namespace BrevantApp
