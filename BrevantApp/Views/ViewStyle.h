#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

class QFrame;

namespace BrevantApp {

// The text styles, colours and panel materials shared by every page, so the sidebar, the
// pages and the menu agree on what "headline" or "secondary" looks like.
class ViewStyle {
public:
    // Text styles, in points.
    static QFont largeTitle(); // 26, bold
    static QFont title2();     // 17
    static QFont title3();     // 15
    static QFont headline();   // 13, bold
    static QFont body();       // 13
    static QFont callout();    // 12
    static QFont caption();    // 10
    static QFont caption2();   // 9
    static QFont ofSize(qreal points, bool bold = false);
    // The same size and weight in the system's fixed-pitch family.
    static QFont monospaced(const QFont& font);
    // "contains ':' or 'PID'" for tiles and metrics; the detail grid passes false.
    static bool wantsMonospace(const QString& value, bool pidCounts);
    // How far above its baseline a line of text in this font reaches when it holds
    // ideographs, which come from a taller fallback font: where a label of Chinese text puts
    // its baseline. Values use it whatever their text, so a row of them shares a baseline.
    static int lineAscent(const QFont& font);
    // The narrowest a tile's or metric's value may be: a loopback address with a five-digit
    // port, and the first words of a forwarder description, each on one line.
    static int narrowestValueWidth();

    static QColor orange();
    static QColor red();
    static QColor green();
    // The dimmed foreground of the palette, opaque so that it stays legible on panels.
    static QColor secondary(const QPalette& palette);
    static QColor primary(const QPalette& palette);
    static QColor separator(const QPalette& palette);
    // Panel fills: the regular material is a touch darker than the thin one.
    static QColor regularMaterial(const QPalette& palette);
    static QColor thinMaterial(const QPalette& palette);
    static QColor withOpacity(QColor color, qreal opacity);
    static QColor mix(const QColor& a, const QColor& b, qreal amountOfB);

    static constexpr int cornerRadius = 8;
    static constexpr int pageSpacing = 18;

    // Draws a label in the given colour (foreground roles of its palette).
    static void setForeground(QWidget* widget, const QColor& color);
    // A one-pixel horizontal line in the separator colour.
    static QFrame* divider(QWidget* parent);
};

} // namespace BrevantApp
