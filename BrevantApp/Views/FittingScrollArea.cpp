#include "BrevantApp/Views/FittingScrollArea.h"

namespace BrevantApp {

FittingScrollArea::FittingScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The controls inside take the focus, not the area; it still scrolls to them.
    setFocusPolicy(Qt::NoFocus);
    setWidget(content);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize FittingScrollArea::sizeHint() const
{
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    return content + QSize(frameWidth() * 2, frameWidth() * 2);
}

QSize FittingScrollArea::minimumSizeHint() const
{
    // Small enough to shrink into any window; the content scrolls instead.
    return {QScrollArea::minimumSizeHint().width(), 60};
}

} // namespace BrevantApp
