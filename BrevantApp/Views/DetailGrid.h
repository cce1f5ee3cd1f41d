#pragma once

#include "BrevantApp/Views/RoundedPanel.h"

#include <QList>
#include <QPair>
#include <QString>

class QGridLayout;
class QLabel;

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
    // Hides or shows a row by its label; a hidden row keeps its place for later.
    void setRowHidden(const QString& label, bool hidden);
    // The rows shown, in order.
    Rows rows() const;
    const LineLimitedLabel* valueLabel(const QString& label) const;

    // The baseline of a row's label, and of its value's first line, in grid coordinates.
    QPair<int, int> baselines(const QString& label) const;

private:
    static void alignBaselines(QLabel* title, LineLimitedLabel* value);
    LineLimitedLabel* cellFor(const QString& label) const;

    QGridLayout* grid_;
    QList<QPair<QString, LineLimitedLabel*>> cells_;
    QList<QLabel*> titles_;
};

} // namespace BrevantApp
