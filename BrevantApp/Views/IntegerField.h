#pragma once

#include <QLineEdit>
#include <cstdint>
#include <functional>

namespace BrevantApp {

// A text field for a whole number held elsewhere: it shows the number in the user's
// locale and, on Return or when it loses focus, writes what was typed back when it parses
// as a whole number. Anything else is dropped and the held number shows again.
class IntegerField : public QLineEdit {
    Q_OBJECT

public:
    IntegerField(std::function<std::int64_t()> read, std::function<void(std::int64_t)> write,
                 QWidget* parent = nullptr);

    // Shows the held number again, unless the user is in the middle of an edit.
    void refresh();
    // Writes what was typed when it is a whole number, then shows the held number.
    void commit();

private:
    void showHeldValue();

    std::function<std::int64_t()> read_;
    std::function<void(std::int64_t)> write_;
};

} // namespace BrevantApp
