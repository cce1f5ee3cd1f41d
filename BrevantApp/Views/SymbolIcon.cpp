/*
 * Decides whether a symbol's picture comes from the desktop's icon theme or from the application's
 * own drawing. icon() asks themeIconName() for a theme name, which is empty for status symbols and
 * for symbols absent from the table, and uses the theme only when it has an icon of that name.
 * What remains goes to a SymbolIconEngine with its colour. Nothing is kept between calls but the
 * constant name table.
 */
#include "BrevantApp/Views/SymbolIcon.h"

#include "BrevantApp/Views/SymbolIconEngine.h"

#include <QHash>
#include <QPainter>
#include <QtMath>

namespace BrevantApp {

namespace {

// Built on first use and constant from then on, so it can be handed out by reference.
const QHash<QString, QString>& themeNames()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("circle.grid.2x2"), QStringLiteral("view-grid")},
        {QStringLiteral("gearshape"), QStringLiteral("preferences-system")},
        {QStringLiteral("doc.text"), QStringLiteral("text-x-generic")},
        {QStringLiteral("power"), QStringLiteral("system-shutdown")},
        {QStringLiteral("network"), QStringLiteral("network-wired")},
        {QStringLiteral("arrow.forward.circle"), QStringLiteral("go-next")},
        {QStringLiteral("terminal"), QStringLiteral("utilities-terminal")},
        {QStringLiteral("clock"), QStringLiteral("appointment-soon")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("trash"), QStringLiteral("edit-delete")},
        {QStringLiteral("macwindow"), QStringLiteral("window-new")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop")},
        {QStringLiteral("checkmark.shield"), QStringLiteral("security-high")},
    };
    return names;
}

} // namespace

bool SymbolIcon::isStatusSymbol(const QString& symbol)
{
    // "circle" is compared whole, so "circle.grid.2x2" stays generic, as does
    // "arrow.forward.circle", which lacks the ".fill" ending.
    return symbol == QLatin1String("circle") || symbol.endsWith(QLatin1String(".circle.fill")) ||
           symbol == QLatin1String("exclamationmark.triangle.fill");
}

QString SymbolIcon::themeIconName(const QString& symbol)
{
    if (isStatusSymbol(symbol)) {
        return {};
    }
    // A symbol without an entry yields an empty string, which sends icon() to the drawn symbol.
    return themeNames().value(symbol);
}

QIcon SymbolIcon::drawnIcon(const QString& symbol, const QColor& color)
{
    // QIcon takes ownership of the engine, so nothing here deletes it.
    return QIcon(new SymbolIconEngine(symbol, color));
}

QIcon SymbolIcon::drawnIcon(const QString& symbol, const QColor& color, const QColor& selectedColor)
{
    return QIcon(new SymbolIconEngine(symbol, color, selectedColor));
}

QIcon SymbolIcon::icon(const QString& symbol, const QColor& color)
{
    const QString themeName = themeIconName(symbol);
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName)) {
        return QIcon::fromTheme(themeName);
    }
    return drawnIcon(symbol, color);
}

QPixmap SymbolIcon::pixmap(const QString& symbol, const QColor& color, int size, qreal devicePixelRatio)
{
    // Calling the engine directly bypasses the theme; it can live on the stack because the pixmap
    // is returned by value.
    SymbolIconEngine engine(symbol, color);
    return engine.scaledPixmap(QSize(size, size), QIcon::Normal, QIcon::Off, devicePixelRatio);
}

} // namespace BrevantApp
