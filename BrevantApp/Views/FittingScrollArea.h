#pragma once

#include <QScrollArea>

namespace BrevantApp {

// A vertically scrolling area that asks for the whole height of its content (a plain
// QScrollArea asks for at most 24 lines), so that in a column it takes what it needs when
// there is room and scrolls only when there is not.
class FittingScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit FittingScrollArea(QWidget* content, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace BrevantApp
