#include "BrevantApp/Views/ButtonStyle.h"

#include "BrevantApp/Views/ViewStyle.h"

#include "BrevantApp/Icons/SymbolIcon.h"

#include <QPushButton>
#include <QStyle>
#include <algorithm>

namespace BrevantApp {

void ButtonStyle::makeProminent(QPushButton* button)
{
    const QPalette palette = button->palette();
    const QColor accent = palette.color(QPalette::Highlight);
    const QColor pressed = accent.darker(115);
    const QColor text = palette.color(QPalette::HighlightedText);
    button->setProperty("prominent", true);
    // A style sheet drops the inherited font, so the size is given again.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                         " border-radius: 6px; padding: 5px 14px; font-size: %6pt; }"
                                         "QPushButton:hover { background: %4; }"
                                         "QPushButton:pressed { background: %3; }"
                                         "QPushButton:focus { border: 1px solid %5; }")
                              .arg(accent.name(), text.name(), pressed.name(), accent.lighter(108).name(),
                                   accent.darker(140).name())
                              .arg(ViewStyle::body().pointSizeF()));
    pad(button);
}

void ButtonStyle::setProminent(QPushButton* button, bool prominent)
{
    if (button->property("prominent").toBool() == prominent) {
        return;
    }
    if (prominent) {
        makeProminent(button);
        return;
    }
    button->setProperty("prominent", false);
    button->setStyleSheet(QString());
    pad(button);
}

int ButtonStyle::regularHeight()
{
    return qMax(28, QFontMetrics(ViewStyle::body()).height() + 12);
}

int ButtonStyle::largeHeight()
{
    return regularHeight() + 8;
}

void ButtonStyle::makeLarge(QPushButton* button)
{
    button->setProperty("large", true);
    button->setFixedHeight(largeHeight());
    button->setMinimumWidth(qMax(button->minimumWidth(), 120));
}

void ButtonStyle::shareWidth(const QList<QPushButton*>& buttons)
{
    int width = 0;
    for (const QPushButton* button : buttons) {
        width = std::max({width, button->minimumWidth(), button->sizeHint().width()});
    }
    // Fixed, not a minimum: the prominent look moves between them with the service status
    // and must not make one of them wider than the other.
    for (QPushButton* button : buttons) {
        button->setFixedWidth(width);
    }
}

void ButtonStyle::setSymbol(QPushButton* button, const QString& symbol, const QColor& color)
{
    const int themeSize = button->style()->pixelMetric(QStyle::PM_ButtonIconSize, nullptr, button);
    // The drawn symbols keep a margin inside their square; a square a third larger gives
    // a glyph of the theme's icon size, and the margin is the room between it and the text.
    const int drawnSize = themeSize * 4 / 3;
    button->setIcon(SymbolIcon::drawnIcon(symbol, color));
    button->setIconSize(QSize(drawnSize, drawnSize));
}

void ButtonStyle::pad(QPushButton* button)
{
    // The desktop's button hugs its text; give it room to breathe like the other controls.
    const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 6;
    const int textWidth = QFontMetrics(ViewStyle::body()).horizontalAdvance(button->text());
    button->setMinimumWidth(qMax(button->minimumWidth(), textWidth + iconWidth + 28));
    button->setFixedHeight(button->property("large").toBool() ? largeHeight() : regularHeight());
}

void ButtonStyle::makeBorderlessDestructive(QPushButton* button)
{
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; text-align: left; padding: 4px 2px;"
                       " font-size: %2pt; }"
                       "QPushButton:hover { background: rgba(255, 59, 48, 26); border-radius: 5px; }")
            .arg(ViewStyle::red().name())
            .arg(ViewStyle::body().pointSizeF()));
}

} // namespace BrevantApp
