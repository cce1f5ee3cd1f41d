/*
 * Paints a two-state button from its checked state, focus and palette, working out the track and
 * the knob from the widget's rectangle at each repaint.
 */
#include "BrevantApp/Views/ToggleSwitch.h"

#include "BrevantApp/Views/ViewStyle.h"

#include <QPainter>

namespace BrevantApp {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of one pixel leaves room for the focus outline, whose 1.5-wide pen is centred on
    // the track's edge.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    const QColor off =
        ViewStyle::mix(palette().color(QPalette::Window), palette().color(QPalette::WindowText), 0.22);
    painter.setPen(hasFocus() ? QPen(palette().color(QPalette::Highlight), 1.5) : QPen(Qt::NoPen));
    painter.setBrush(isChecked() ? ViewStyle::green() : off);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = track.height() - 4;
    // At 40 by 22 the track spans 1 to 39 and the knob is 16 wide, so its left edge is at 3 when
    // off and 21 when on.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace BrevantApp
