#pragma once

#include <QList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QUrl;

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
    // How 打开目录 hands the folder to the desktop; it answers whether something opened it.
    // Tests put a desktop without a file manager here.
    using FolderOpener = std::function<void(const QUrl& folder, std::function<void(bool opened)> answer)>;
    void setFolderOpener(FolderOpener opener) { openFolder_ = std::move(opener); }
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
    // Shown when no file manager took the folder: its path, selectable, and a copy button.
    QWidget* folderFallback_;
    QLabel* folderPath_;
    FolderOpener openFolder_;
    void showFolderFallback(bool opened);
    QList<QWidget*> buttons_;
};

} // namespace BrevantApp
