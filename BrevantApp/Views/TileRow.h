#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

namespace BrevantApp {

// A row of equal-width items (the status tiles, the settings metrics) that becomes two
// rows of half as many when the row is too narrow for each item to show an address whole,
// instead of squeezing the items until their values break or elide.
class TileRow : public QWidget {
    Q_OBJECT

public:
    TileRow(int spacing, QWidget* parent = nullptr);

    void addItem(QWidget* item);
    // The width below which an item is too narrow; the row then folds.
    void setMinimumItemWidth(int width);
    int columns() const { return columns_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int columnsFor(int width) const;
    void place(int columns);

    QGridLayout* grid_;
    QList<QWidget*> items_;
    int spacing_;
    int minimumItemWidth_ = 0;
    int columns_ = 0;
};

} // namespace BrevantApp
