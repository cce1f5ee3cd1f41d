/*
 * Builds the shared fonts and colours on request and keeps no state. The text styles go through
 * ofSize(), which starts from the application's font, and the palette shades go through mix(),
 * which blends window and text colours so that they follow light and dark palettes alike. The font
 * functions need the QApplication to exist.
 */
#include "BrevantApp/Views/ViewStyle.h"

#include <QCoreApplication>

#include <QFrame>

#include <QApplication>
#include <QFontDatabase>
#include <QTextLayout>
#include <QWidget>
#include <QtMath>

namespace BrevantApp {

QFont ViewStyle::ofSize(qreal points, bool bold)
{
    // Starting from the application's font keeps its family; only size and boldness are replaced.
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont ViewStyle::largeTitle()
{
    return ofSize(26, true);
}
QFont ViewStyle::title2()
{
    return ofSize(17);
}
QFont ViewStyle::title3()
{
    return ofSize(15);
}
QFont ViewStyle::headline()
{
    return ofSize(13, true);
}
QFont ViewStyle::body()
{
    return ofSize(13);
}
QFont ViewStyle::callout()
{
    return ofSize(12);
}
QFont ViewStyle::caption()
{
    return ofSize(10);
}
QFont ViewStyle::caption2()
{
    return ofSize(9);
}

QFont ViewStyle::monospaced(const QFont& font)
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The font passed in must have its size in points: one sized in pixels reports -1 here.
    fixed.setPointSizeF(font.pointSizeF());
    fixed.setWeight(font.weight());
    return fixed;
}

bool ViewStyle::wantsMonospace(const QString& value, bool pidCounts)
{
    return value.contains(QLatin1Char(':')) || (pidCounts && value.contains(QLatin1String("PID")));
}

int ViewStyle::lineAscent(const QFont& font)
{
    // A laid-out line takes its ascent from the fonts really used, fallback included, whereas the
    // metrics of the font alone would miss the taller ideograph.
    QTextLayout layout(QStringLiteral("Xg国"), font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return qRound(line.ascent());
}

int ViewStyle::narrowestValueWidth()
{
    const QFontMetrics metrics(monospaced(callout()));
    // Measured with the ideographs' fallback font, as they are drawn, in the window's language.
    QTextLayout layout(QCoreApplication::translate("BrevantApp::DisplayTexts", "App 启动的转发进程"),
                       monospaced(callout()));
    // The line is given no width, so endLayout() completes it unwrapped; its measure is read only
    // after that.
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // The wider of the two texts wins, with the fractional width rounded up so that the text is
    // not cut, plus a margin of 4.
    return qMax(metrics.horizontalAdvance(QStringLiteral("127.0.0.1:65535")),
                qCeil(line.naturalTextWidth())) +
           4;
}

QColor ViewStyle::orange()
{
    return QColor(0xFF, 0x95, 0x00);
}
QColor ViewStyle::red()
{
    return QColor(0xFF, 0x3B, 0x30);
}
QColor ViewStyle::green()
{
    return QColor::fromRgbF(0.08f, 0.52f, 0.24f);
}

QColor ViewStyle::mix(const QColor& a, const QColor& b, qreal amountOfB)
{
    // Linear in each channel, alpha included: 0 gives a, 1 gives b, and amountOfB has to stay
    // between them. Black mixed with 0.45 of white gives channels of 0.45.
    const qreal keep = 1.0 - amountOfB;
    return QColor::fromRgbF(static_cast<float>(a.redF() * keep + b.redF() * amountOfB),
                            static_cast<float>(a.greenF() * keep + b.greenF() * amountOfB),
                            static_cast<float>(a.blueF() * keep + b.blueF() * amountOfB),
                            static_cast<float>(a.alphaF() * keep + b.alphaF() * amountOfB));
}

QColor ViewStyle::secondary(const QPalette& palette)
{
    return mix(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.45);
}

QColor ViewStyle::primary(const QPalette& palette)
{
    return palette.color(QPalette::WindowText);
}

QColor ViewStyle::separator(const QPalette& palette)
{
    return mix(palette.color(QPalette::Window), palette.color(QPalette::WindowText), 0.16);
}

QColor ViewStyle::regularMaterial(const QPalette& palette)
{
    // On a white window with black text this gives channels of 0.955, against 0.97 for the thin
    // material; on a dark window with light text both come out lighter than the window.
    return mix(palette.color(QPalette::Window), palette.color(QPalette::WindowText), 0.045);
}

QColor ViewStyle::thinMaterial(const QPalette& palette)
{
    return mix(palette.color(QPalette::Window), palette.color(QPalette::WindowText), 0.03);
}

QColor ViewStyle::withOpacity(QColor color, qreal opacity)
{
    // Replaces the alpha the colour had rather than multiplying it.
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QFrame* ViewStyle::divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette linePalette = line->palette();
    // A plain frame line is drawn in the WindowText role, so the separator colour goes there. The
    // shade comes from the parent's palette, so parent must not be null.
    linePalette.setColor(QPalette::WindowText, separator(parent->palette()));
    line->setPalette(linePalette);
    return line;
}

void ViewStyle::setForeground(QWidget* widget, const QColor& color)
{
    // Working on a copy of the widget's palette leaves its other roles alone. Setting a role
    // without naming a group covers the disabled and inactive states too, so the colour does not
    // change with them.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

} // namespace BrevantApp
