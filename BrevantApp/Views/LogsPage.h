#pragma once

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace BrevantApp {

class AppViewModel;
class LogView;

// The page of the logs section: the newest service log lines, newest first, as selectable
// monospaced text, with copy, open-folder, refresh and clear buttons, a search field that
// filters as the user types, a level filter, ERROR and WARNING lines in their colours and a
// wrap switch.
class LogsPage : public QWidget {
    Q_OBJECT

public:
    explicit LogsPage(AppViewModel& viewModel, QWidget* parent = nullptr);

    LogView* logView() const { return logView_; }
    QLineEdit* searchField() const { return search_; }
    QComboBox* levelFilter() const { return level_; }
    QCheckBox* wrapSwitch() const { return wrap_; }
    // Reads the log through the model's controller queue and stores the prepared preview.
    void refresh();
    // Puts the page's controls in tab order, top to bottom, once the page sits in its
    // window (moving a widget into another window loses its order); returns the last one.
    QWidget* orderTabs();

private:
    void redraw();
    void openFolder();
    // Clearing deletes the whole log: asks first, naming the file, with 取消 as the default.
    void confirmClear();

    AppViewModel& viewModel_;
    LogView* logView_;
    QLineEdit* search_;
    QComboBox* level_;
    QCheckBox* wrap_;
    QList<QWidget*> buttons_;
};

} // namespace BrevantApp
