#include "BrevantApp/Views/LineLimitedLabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

namespace BrevantApp {

LineLimitedLabel::LineLimitedLabel(int maxLines, QWidget* parent) : QWidget(parent), maxLines_(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LineLimitedLabel::setText(const QString& text)
{
    if (text_ == text) {
        return;
    }
    text_ = text;
    setToolTip(text);
    updateGeometry();
    update();
}

void LineLimitedLabel::setMinimumTextHeight(int height)
{
    minimumTextHeight_ = height;
    updateGeometry();
}

QStringList LineLimitedLabel::layoutLines(int width) const
{
    QStringList lines;
    if (text_.isEmpty() || width <= 0) {
        return lines;
    }
    const QFontMetricsF metrics(font());
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        if (lines.size() == maxLines_ - 1) {
            // The last allowed line takes all the rest, elided.
            const QString rest = text_.mid(line.textStart()).simplified();
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    const int lineCount = qMax<qsizetype>(1, layoutLines(width).size());
    return qMax(minimumTextHeight_, static_cast<int>(lineCount) * metrics.lineSpacing());
}

QSize LineLimitedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = qMin(metrics.horizontalAdvance(text_), 40 * metrics.averageCharWidth());
    return {qMax(width, 1), heightForWidth(qMax(width, 1))};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 4, qMax(minimumTextHeight_, metrics.lineSpacing())};
}

void LineLimitedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    int y = 0;
    for (const QString& line : layoutLines(width())) {
        painter.drawText(QRect(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

void LineLimitedLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

} // namespace BrevantApp
