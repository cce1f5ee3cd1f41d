#pragma once

#include "BrevantApp/Views/RoundedPanel.h"

#include <QList>
#include <QPair>
#include <QString>

class QGridLayout;

namespace BrevantApp {

class LineLimitedLabel;

// A two-column grid of labelled values on a panel, at the foot of the status page. Values
// that contain ":" (URLs, host:port) are monospaced. Rows are identified by their label.
class DetailGrid : public RoundedPanel {
    Q_OBJECT

public:
    using Rows = QList<QPair<QString, QString>>;

    explicit DetailGrid(const Rows& rows, QWidget* parent = nullptr);

    // Updates the values of the rows with these labels and adds rows for new labels.
    void setRows(const Rows& rows);
    Rows rows() const;
    const LineLimitedLabel* valueLabel(const QString& label) const;

private:
    LineLimitedLabel* cellFor(const QString& label) const;

    QGridLayout* grid_;
    QList<QPair<QString, LineLimitedLabel*>> cells_;
};

} // namespace BrevantApp
