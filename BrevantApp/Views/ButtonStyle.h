#pragma once

#include <QList>

class QPushButton;
class QString;
class QColor;

namespace BrevantApp {

// The looks of the buttons beyond the desktop's standard push button: the prominent,
// filled accent button of the main action and the large control size of the hero panel.
class ButtonStyle {
public:
    static void makeProminent(QPushButton* button);
    // Moves the prominent look onto or off a button (the main action changes with the state).
    static void setProminent(QPushButton* button, bool prominent);
    static void makeLarge(QPushButton* button);
    // Room around the text of a standard button; call after its text and icon are set.
    static void pad(QPushButton* button);
    // A flat, left-aligned button in red for an action that ends something.
    static void makeBorderlessDestructive(QPushButton* button);
    // Buttons that stand side by side or one above the other share one width (the widest);
    // measure them in their widest look first.
    static void shareWidth(const QList<QPushButton*>& buttons);
    // A symbol before the text at the size the desktop gives button icons.
    static void setSymbol(QPushButton* button, const QString& symbol, const QColor& color);

    // Every standard button has one height, every large one another, whatever its style
    // (the prominent one is drawn by a style sheet and would size itself differently).
    static int regularHeight();
    static int largeHeight();
};

} // namespace BrevantApp
