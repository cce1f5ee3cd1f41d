/*
 * Shows label and value pairs as a two-column grid on a rounded panel. The label is the key of a
 * row: setRows creates a row the first time it meets a label and afterwards only changes its
 * value, and the other functions find rows by the same label. The lists titles_ and cells_ run in
 * parallel, and an index in them is also the row in the grid, so they must grow together.
 */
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
    // Spare width goes to the values; the labels keep the width they need.
    grid_->setColumnStretch(1, 1);
    setRows(rows);
}

// Rows missing from the argument stay with their old value, and a hidden row stays hidden. A label
// given twice ends up as one row with the later value.
void DetailGrid::setRows(const Rows& rows)
{
    for (const auto& [label, value] : rows) {
        LineLimitedLabel* cell = cellFor(label);
        if (!cell) {
            const int row = static_cast<int>(cells_.size());
            auto* title = new QLabel(label, this);
            title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            title->setFont(ViewStyle::body());
            ViewStyle::setForeground(title, ViewStyle::secondary(palette()));
            cell = new LineLimitedLabel(2, this);
            cell->setAccessibleTitle(label);
            titles_.append(title);
            grid_->addWidget(title, row, 0, Qt::AlignLeft | Qt::AlignTop);
            grid_->addWidget(cell, row, 1, Qt::AlignTop);
            cells_.append({label, cell});
        }
        cell->setText(value);
        const QFont body = ViewStyle::body();
        cell->setFont(ViewStyle::wantsMonospace(value, false) ? ViewStyle::monospaced(body) : body);
        // Done on every update, since a new value may switch the cell between the body and the
        // monospaced font.
        alignBaselines(titles_.at(cells_.indexOf({label, cell})), cell);
    }
}

void DetailGrid::alignBaselines(QLabel* title, LineLimitedLabel* value)
{
    // Both sit at the top of their cell; the one whose font rises less moves down by the
    // difference, so label and value share one baseline whichever font each has.
    const int titleAscent = ViewStyle::lineAscent(title->font());
    // With ascents of 12 for the title and 15 for the value, the title gets a top margin of 3 and
    // the value 0. Both margins are written each time, so an earlier shift never adds up.
    const int valueAscent = ViewStyle::lineAscent(value->font());
    title->setContentsMargins(0, qMax(0, valueAscent - titleAscent), 0, 0);
    value->setContentsMargins(0, qMax(0, titleAscent - valueAscent), 0, 0);
}

void DetailGrid::setRowHidden(const QString& label, bool hidden)
{
    for (qsizetype row = 0; row < cells_.size(); ++row) {
        if (cells_.at(row).first == label) {
            titles_.at(row)->setHidden(hidden);
            cells_.at(row).second->setHidden(hidden);
        }
    }
}

DetailGrid::Rows DetailGrid::rows() const
{
    Rows result;
    for (const auto& [label, cell] : cells_) {
        // Asks whether the cell itself was hidden, not whether it is on screen, so rows are also
        // reported before the window is shown.
        if (!cell->isHidden()) {
            result.append({label, cell->text()});
        }
    }
    return result;
}

const LineLimitedLabel* DetailGrid::valueLabel(const QString& label) const
{
    return cellFor(label);
}

// Gives the baselines of label and value in the panel's coordinates; they hold only once the
// layout has placed the widgets. An unknown label gives -1 for both.
QPair<int, int> DetailGrid::baselines(const QString& label) const
{
    for (qsizetype row = 0; row < cells_.size(); ++row) {
        if (cells_.at(row).first == label) {
            const QLabel* title = titles_.at(row);
            const LineLimitedLabel* value = cells_.at(row).second;
            return {title->y() + title->contentsRect().top() + ViewStyle::lineAscent(title->font()),
                    value->y() + value->firstBaseline()};
        }
    }
    return {-1, -1};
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
