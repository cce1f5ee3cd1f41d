#pragma once

class QPushButton;

namespace BrevantApp {

// The looks of the buttons beyond the desktop's standard push button: the prominent,
// filled accent button of the main action and the large control size of the hero panel.
class ButtonStyle {
public:
    static void makeProminent(QPushButton* button);
    static void makeLarge(QPushButton* button);
    // Room around the text of a standard button; call after its text and icon are set.
    static void pad(QPushButton* button);
    // A flat, left-aligned button in red for an action that ends something.
    static void makeBorderlessDestructive(QPushButton* button);
};

} // namespace BrevantApp
