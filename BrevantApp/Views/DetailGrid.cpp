#include "BrevantApp/Views/DetailGrid.h"

#include "BrevantApp/Views/LineLimitedLabel.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QGridLayout>
#include <QLabel>

namespace BrevantApp {

DetailGrid::DetailGrid(const Rows& rows, QWidget* parent) : RoundedPanel(parent), grid_(new QGridLayout(this))
{
    setObjectName(QStringLiteral("detailGrid"));
    setFill(ViewStyle::regularMaterial(palette()));
    grid_->setContentsMargins(16, 14, 16, 14);
    grid_->setHorizontalSpacing(20);
    grid_->setVerticalSpacing(10);
    grid_->setColumnStretch(1, 1);
    setRows(rows);
}

void DetailGrid::setRows(const Rows& rows)
{
    for (const auto& [label, value] : rows) {
        LineLimitedLabel* cell = cellFor(label);
        if (!cell) {
            const int row = static_cast<int>(cells_.size());
            auto* title = new QLabel(label, this);
            title->setFont(ViewStyle::body());
            ViewStyle::setForeground(title, ViewStyle::secondary(palette()));
            cell = new LineLimitedLabel(2, this);
            grid_->addWidget(title, row, 0, Qt::AlignLeft | Qt::AlignTop);
            grid_->addWidget(cell, row, 1, Qt::AlignTop);
            cells_.append({label, cell});
        }
        cell->setText(value);
        const QFont body = ViewStyle::body();
        cell->setFont(ViewStyle::wantsMonospace(value, false) ? ViewStyle::monospaced(body) : body);
    }
}

DetailGrid::Rows DetailGrid::rows() const
{
    Rows result;
    for (const auto& [label, cell] : cells_) {
        result.append({label, cell->text()});
    }
    return result;
}

const LineLimitedLabel* DetailGrid::valueLabel(const QString& label) const
{
    return cellFor(label);
}

LineLimitedLabel* DetailGrid::cellFor(const QString& label) const
{
    for (const auto& [cellLabel, cell] : cells_) {
        if (cellLabel == label) {
            return cell;
        }
    }
    return nullptr;
}

} // namespace BrevantApp
