#include "BrevantApp/Views/IntegerField.h"

#include <QLocale>

namespace BrevantApp {

IntegerField::IntegerField(std::function<std::int64_t()> read, std::function<void(std::int64_t)> write,
                           QWidget* parent)
    : QLineEdit(parent), read_(std::move(read)), write_(std::move(write))
{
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
    const QString shown = QLocale().toString(static_cast<qlonglong>(read_()));
    if (text() != shown) {
        setText(shown);
    }
    setModified(false);
}

} // namespace BrevantApp
