#pragma once

#include <QColor>
#include <QWidget>

namespace BrevantApp {

// A container that paints its own rounded background and outline, the surface of the
// hero panel, the tiles, the detail grid, the settings panels and the log view.
class RoundedPanel : public QWidget {
    Q_OBJECT

public:
    explicit RoundedPanel(QWidget* parent = nullptr);

    // An invalid colour draws no fill or no outline.
    void setFill(const QColor& fill);
    void setOutline(const QColor& outline, qreal lineWidth = 1.0);
    QColor fill() const { return fill_; }
    QColor outline() const { return outline_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    QColor outline_;
    qreal lineWidth_ = 1.0;
    qreal radius_;
};

} // namespace BrevantApp
