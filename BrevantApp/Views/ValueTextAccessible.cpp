/*
 * Presents a label's text to assistive tools. install() registers createFor() with Qt, which calls
 * it when an object's accessible interface is wanted; the interface then answers queries for name,
 * value and description and, through the text interface, for ranges of characters. The text is
 * read from the widget at each query, so no copy can go stale.
 */
#include "BrevantApp/Views/ValueTextAccessible.h"

#include "BrevantApp/Views/LineLimitedLabel.h"

namespace BrevantApp {

namespace {

QAccessibleInterface* createFor(const QString& className, QObject* object)
{
    if (className == QLatin1String("BrevantApp::LineLimitedLabel") && object->isWidgetType()) {
        return new ValueTextAccessible(static_cast<QWidget*>(object));
    }
    // Null tells Qt that this factory does not handle the class.
    return nullptr;
}

} // namespace

ValueTextAccessible::ValueTextAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText)
{
}

void ValueTextAccessible::install()
{
    // The static initialiser runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&createFor);
        return true;
    }();
    Q_UNUSED(installed);
}

void* ValueTextAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface) {
        // The result travels as void*, so it must already point at the text interface base; this
        // class has two bases, and a plain this would give the wrong address.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QString ValueTextAccessible::value() const
{
    // The cast relies on the widget being a LineLimitedLabel, which createFor() checks by class
    // name before constructing.
    return static_cast<const LineLimitedLabel*>(widget())->text();
}

QString ValueTextAccessible::text(QAccessible::Text which) const
{
    switch (which) {
    case QAccessible::Name:
        return widget()->accessibleName();
    case QAccessible::Value:
        return value();
    case QAccessible::Description:
        // The tool tip repeats the value; the description stays for what is not said.
        return widget()->accessibleDescription();
    default:
        return QAccessibleWidget::text(which);
    }
}

void ValueTextAccessible::selection(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

QString ValueTextAccessible::text(int startOffset, int endOffset) const
{
    const QString whole = value();
    const int start = qBound(0, startOffset, static_cast<int>(whole.size()));
    const int end = endOffset < 0 ? static_cast<int>(whole.size())
                                  : qBound(start, endOffset, static_cast<int>(whole.size()));
    return whole.mid(start, end - start);
}

int ValueTextAccessible::characterCount() const
{
    return static_cast<int>(value().size());
}

QString ValueTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

} // namespace BrevantApp
