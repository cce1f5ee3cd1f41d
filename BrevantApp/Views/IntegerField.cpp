#include "BrevantApp/Views/IntegerField.h"

#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace BrevantApp {

IntegerField::IntegerField(std::function<std::int64_t()> read, std::function<void(std::int64_t)> write,
                           QWidget* parent)
    : QLineEdit(parent), read_(std::move(read)), write_(std::move(write))
{
    // Digits only: a letter never lands in the field.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    connect(this, &QLineEdit::editingFinished, this, &IntegerField::commit);
    showHeldValue();
}

void IntegerField::refresh()
{
    if (!hasFocus() || !isModified()) {
        showHeldValue();
    }
}

void IntegerField::commit()
{
    bool ok = false;
    const qlonglong value = QLocale().toLongLong(text().trimmed(), &ok);
    if (ok && value != read_()) {
        write_(value);
    }
    showHeldValue();
}

void IntegerField::showHeldValue()
{
    // Without group separators: the field takes digits only, and a "3,600" would be
    // uneditable.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString shown = locale.toString(static_cast<qlonglong>(read_()));
    if (text() != shown) {
        setText(shown);
    }
    setModified(false);
}

} // namespace BrevantApp
