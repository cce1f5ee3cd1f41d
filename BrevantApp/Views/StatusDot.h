#pragma once

#include <QColor>
#include <QPointF>
#include <QWidget>

namespace BrevantApp {

// The small filled circle in the status colour in front of the sidebar's summary title.
class StatusDot : public QWidget {
    Q_OBJECT

public:
    explicit StatusDot(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    // Makes the dot as tall as a line of text in font and centres the circle on the
    // glyphs of that line (not on the line box, whose centre sits below the ideographs').
    void alignWithText(const QFont& font, int lineHeight);
    // The circle's centre, in the dot widget's coordinates.
    QPointF circleCentre() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    qreal centreY_ = 4;
};

} // namespace BrevantApp
