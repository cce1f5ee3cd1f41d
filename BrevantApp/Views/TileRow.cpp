/*
 * Lays its items out in a grid that folds with the width. Adding an item asks for a single row; a
 * resize or a new minimum width gets a column count from columnsFor(), and place() rebuilds the
 * grid when that count differs from the current one.
 */
#include "BrevantApp/Views/TileRow.h"

#include <QGridLayout>
#include <QResizeEvent>

namespace BrevantApp {

TileRow::TileRow(int spacing, QWidget* parent)
    : QWidget(parent), grid_(new QGridLayout(this)), spacing_(spacing)
{
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(spacing);
}

void TileRow::addItem(QWidget* item)
{
    items_.append(item);
    place(static_cast<int>(items_.size()));
}

void TileRow::setMinimumItemWidth(int width)
{
    minimumItemWidth_ = width;
    place(columnsFor(this->width()));
}

int TileRow::columnsFor(int width) const
{
    const int count = static_cast<int>(items_.size());
    if (count < 2 || minimumItemWidth_ <= 0 || width <= 0) {
        return qMax(1, count);
    }
    // Four items of at least 150 with a spacing of 10 need 630: at 629 they fold to two columns.
    // Five items fold to three above two.
    const int needed = count * minimumItemWidth_ + (count - 1) * spacing_;
    // Folding keeps the items in reading order: the first half above, the rest below.
    return width >= needed ? count : (count + 1) / 2;
}

void TileRow::place(int columns)
{
    if (columns == columns_) {
        return;
    }
    columns_ = columns;
    for (QWidget* item : items_) {
        grid_->removeWidget(item);
    }
    // The grid layout keeps columns it once had, so after folding from four to two the emptied
    // columns would still claim width if their stretch stayed 1.
    for (int column = 0; column < grid_->columnCount(); ++column) {
        grid_->setColumnStretch(column, 0);
    }
    for (qsizetype index = 0; index < items_.size(); ++index) {
        grid_->addWidget(items_.at(index), static_cast<int>(index) / columns,
                         static_cast<int>(index) % columns);
    }
    for (int column = 0; column < columns; ++column) {
        grid_->setColumnStretch(column, 1);
    }
}

void TileRow::resizeEvent(QResizeEvent* event)
{
    place(columnsFor(event->size().width()));
    QWidget::resizeEvent(event);
}

} // namespace BrevantApp
