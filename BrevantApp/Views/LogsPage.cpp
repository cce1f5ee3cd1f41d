/*
 * Lays out the log page: action buttons, a folder note that is normally hidden, the filters and
 * the log text. New log text and changes to the search or level all lead to redraw, which filters
 * the whole preview again and hands the result to LogView. Wrapping bypasses that path, since it
 * changes the layout and not the text. Clearing waits for a confirmation, and opening the folder
 * reports its outcome through a callback that shows or hides the note.
 */
#include "BrevantApp/Views/LogsPage.h"

#include "BrevantApp/Service/LogFilter.h"
#include "BrevantApp/Views/LogHighlighter.h"
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Icons/SymbolIcon.h"
#include "BrevantApp/Service/AppLocations.h"
#include "BrevantApp/Service/LogPreview.h"
#include "BrevantApp/Views/ButtonStyle.h"
#include "BrevantApp/Views/LogView.h"
#include "BrevantApp/Views/PageHeader.h"
#include "BrevantApp/Views/RoundedPanel.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace BrevantApp {

namespace {

// The desktop's opener, xdg-open, run so that its answer is seen: it exits with 3 or 4 when
// no program takes a folder, which the desktop services of the toolkit do not pass on.
// Without xdg-open, the toolkit's own answer.
LogsPage::FolderOpener desktopOpener()
{
    // The answer comes at different times: before this function returns when the toolkit opens the
    // folder, but later, from the event loop, when xdg-open finishes. Callers must cope with both.
    return [](const QUrl& folder, std::function<void(bool)> answer) {
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (opener.isEmpty()) {
            answer(QDesktopServices::openUrl(folder));
            return;
        }
        // Made without a parent, so leaving the page does not kill a running opener. The two
        // handlers below must therefore delete it.
        auto* process = new QProcess;
        process->setProgram(opener);
        // The path is a single argument and no shell is involved, so spaces in it need no quoting.
        process->setArguments({folder.toLocalFile()});
        // Nobody reads the opener's output; without the null device QProcess would collect it in
        // memory.
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(process, &QProcess::finished, process,
                         [process, answer](int exitCode, QProcess::ExitStatus status) {
                             // Both conditions count: an exit code of 3 answers false, and so does
                             // a crash, whatever its code. Deletion is deferred because this runs
                             // inside the process's own signal.
                             answer(status == QProcess::NormalExit && exitCode == 0);
                             process->deleteLater();
                         });
        // A program that fails to start never emits finished, so that case is answered here. Other
        // errors are left alone: a crash also emits finished, and handling it here would answer
        // twice.
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, answer](QProcess::ProcessError error) {
                             if (error == QProcess::FailedToStart) {
                                 answer(false);
                                 process->deleteLater();
                             }
                         });
        // Started last, so that both handlers are already connected if starting fails at once.
        process->start();
    };
}

} // namespace

// folderPath_ takes folderFallback_ as its parent, so folderFallback_ must be declared before it
// in the class: members are initialised in the order of declaration, not of this list.
LogsPage::LogsPage(AppViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), logView_(new LogView(this)), search_(new QLineEdit(this)),
      level_(new QComboBox(this)), wrap_(new QCheckBox(this)), folderFallback_(new QWidget(this)),
      folderPath_(new QLabel(folderFallback_)), openFolder_(desktopOpener())
{
    setObjectName(QStringLiteral("logsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ViewStyle::pageSpacing);
    auto* header = new PageHeader(
        tr("运行日志"), tr("最新日志显示在最上方，最多显示最近 500 行；完整日志可点击打开目录查看。"), this);
    // Created after the panels, but read first: screen readers follow the child order.
    header->lower();
    column->addWidget(header);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const QColor symbolColor = ViewStyle::primary(palette());
    // The order of the calls matters twice: it is the order on screen and, through buttons_, the
    // tab order that orderTabs sets up.
    const auto addButton = [&](const QString& text, const QString& symbol, auto action) {
        auto* button = new QPushButton(text, this);
        ButtonStyle::setSymbol(button, symbol, symbolColor);
        ButtonStyle::pad(button);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
        buttons_.append(button);
    };
    addButton(tr("复制日志"), QStringLiteral("doc.on.doc"), [this] { viewModel_.copyLogs(); });
    addButton(tr("打开目录"), QStringLiteral("folder"), [this] { openFolder(); });
    addButton(tr("刷新日志"), QStringLiteral("arrow.clockwise"), [this] { refresh(); });
    addButton(tr("清空日志"), QStringLiteral("trash"), [this] { confirmClear(); });
    buttons->addStretch(1);
    column->addLayout(buttons);

    folderFallback_->setObjectName(QStringLiteral("folderFallback"));
    auto* fallbackRow = new QHBoxLayout(folderFallback_);
    fallbackRow->setContentsMargins(0, 0, 0, 0);
    fallbackRow->setSpacing(8);
    folderPath_->setObjectName(QStringLiteral("folderPath"));
    // Plain text keeps a path containing markup characters from being interpreted as rich text.
    folderPath_->setTextFormat(Qt::PlainText);
    folderPath_->setWordWrap(true);
    folderPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folderPath_->setFont(ViewStyle::callout());
    auto* copyPath = new QPushButton(QCoreApplication::translate("LogsPage", "复制路径"), folderFallback_);
    ButtonStyle::setSymbol(copyPath, QStringLiteral("doc.on.doc"), symbolColor);
    ButtonStyle::pad(copyPath);
    // Copies the bare path, not the sentence around it that the label shows.
    connect(copyPath, &QPushButton::clicked, this,
            [this] { viewModel_.copyText(viewModel_.logsDirectoryURL().toLocalFile()); });
    fallbackRow->addWidget(folderPath_, 1);
    fallbackRow->addWidget(copyPath);
    folderFallback_->hide();
    column->addWidget(folderFallback_);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(8);
    search_->setObjectName(QStringLiteral("logSearchField"));
    search_->setPlaceholderText(QCoreApplication::translate("LogsPage", "搜索日志"));
    search_->setClearButtonEnabled(true);
    search_->setAccessibleName(QCoreApplication::translate("LogsPage", "搜索日志"));
    level_->setObjectName(QStringLiteral("logLevelFilter"));
    // Each entry carries its level as data, which redraw casts back, so entries can be reordered
    // or translated without changing what they filter.
    level_->addItem(QCoreApplication::translate("LogsPage", "全部"), int(LogFilter::Level::all));
    level_->addItem(QCoreApplication::translate("LogsPage", "警告和错误"),
                    int(LogFilter::Level::warningsAndErrors));
    level_->addItem(QCoreApplication::translate("LogsPage", "仅错误"), int(LogFilter::Level::errors));
    level_->setAccessibleName(QCoreApplication::translate("LogsPage", "日志级别"));
    wrap_->setObjectName(QStringLiteral("logWrapSwitch"));
    wrap_->setText(QCoreApplication::translate("LogsPage", "自动换行"));
    filters->addWidget(search_, 1);
    filters->addWidget(level_);
    filters->addWidget(wrap_);
    column->addLayout(filters);
    // Connected after the entries are added: the first addItem moves the current index from -1 to
    // 0, which would otherwise already call redraw.
    connect(search_, &QLineEdit::textChanged, this, &LogsPage::redraw);
    connect(level_, &QComboBox::currentIndexChanged, this, &LogsPage::redraw);
    connect(wrap_, &QCheckBox::toggled, this, [this](bool wrapped) {
        logView_->setLineWrapMode(wrapped ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    });

    // The rounded text-background area; the editor inside stays transparent so the corners
    // show, and its document margin gives the text its inset.
    auto* area = new RoundedPanel(this);
    area->setFill(palette().color(QPalette::Base));
    area->setOutline(ViewStyle::separator(palette()), 1);
    auto* areaLayout = new QVBoxLayout(area);
    // Room enough that the scroll bars stay inside the rounded corners.
    areaLayout->setContentsMargins(4, 6, 6, 6);
    logView_->setObjectName(QStringLiteral("logView"));
    logView_->setFrameShape(QFrame::NoFrame);
    logView_->setFont(ViewStyle::monospaced(ViewStyle::ofSize(12)));
    QPalette editorPalette = logView_->palette();
    editorPalette.setColor(QPalette::Base, Qt::transparent);
    logView_->setPalette(editorPalette);
    logView_->viewport()->setAutoFillBackground(false);
    logView_->document()->setDocumentMargin(12);
    // No pointer is kept because the document is the highlighter's parent and deletes it.
    new LogHighlighter(logView_->document(), ViewStyle::red(), ViewStyle::orange());
    areaLayout->addWidget(logView_);
    // The stretch factor gives the spare height to the log text.
    column->addWidget(area, 1);

    connect(&viewModel_.logs(), &LogPreview::changed, this, &LogsPage::redraw);
    redraw();
}

void LogsPage::redraw()
{
    const QString preview = viewModel_.logs().text();
    // Tested before filtering, so an empty log is reported as such and not as a search without
    // matches.
    if (preview.isEmpty()) {
        logView_->showText(tr("暂无日志"));
        return;
    }
    // With "仅错误" chosen, the entry's data is int(LogFilter::Level::errors), which the cast turns
    // back into that level.
    const QString shown =
        LogFilter::apply(preview, LogFilter::Level(level_->currentData().toInt()), search_->text());
    // showText keeps the scroll position when the filtered text continues the shown one.
    // Otherwise, as when a placeholder gives way to log lines, it replaces everything.
    logView_->showText(shown.isEmpty() ? QCoreApplication::translate("LogsPage", "没有符合条件的日志")
                                       : shown);
}

// Returns the last widget in the chain, so a caller can continue the tab order from there.
QWidget* LogsPage::orderTabs()
{
    // Down the page: the buttons, then the text (which was made first).
    QList<QWidget*> order = buttons_;
    order << search_ << level_ << wrap_ << logView_;
    // Each widget is linked to the one before it, hence the start at 1: four buttons and four
    // further controls make seven links.
    for (qsizetype index = 1; index < order.size(); ++index) {
        QWidget::setTabOrder(order[index - 1], order[index]);
    }
    return logView_;
}

// Does not redraw by itself; the view follows when LogPreview emits changed.
void LogsPage::refresh()
{
    viewModel_.logs().refresh();
}

void LogsPage::confirmClear()
{
    const QString file = QDir(viewModel_.logsDirectoryURL().toLocalFile())
                             .filePath(QString::fromLatin1(AppLocations::logFileName));
    auto* box = new QMessageBox(QMessageBox::Warning, tr("清空日志"), tr("要清空运行日志吗？"),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("clearLogsConfirmation"));
    box->setInformativeText(tr("日志文件 %1 中的全部内容都会被删除，无法恢复。").arg(file));
    QPushButton* clear = box->addButton(tr("清空日志"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(tr("取消"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so neither Return nor Escape deletes the
    // log by accident.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The box is not kept anywhere, so it has to delete itself once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Window-modal and not blocking: health checks and the tray go on while it is open.
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, [this, box, clear] {
        // Compares the clicked button, because the result code QMessageBox gives for custom
        // buttons is not a meaningful value to test.
        if (box->clickedButton() == clear) {
            viewModel_.clearLogs();
        }
    });
    box->open();
}

void LogsPage::openFolder()
{
    // A folder that does not exist yet is handed over all the same; the desktop decides.
    // Without any file manager the page shows where the folder is instead, so the click
    // never does nothing.
    QPointer<LogsPage> page(this);
    // The answer may arrive after the page is gone, since the opener does not depend on it. The
    // QPointer is null by then and the answer is dropped, where a captured this would dangle.
    openFolder_(viewModel_.logsDirectoryURL(), [page](bool opened) {
        if (page) {
            page->showFolderFallback(opened);
        }
    });
}

void LogsPage::showFolderFallback(bool opened)
{
    // A success also removes the note left by an earlier failed attempt.
    if (opened) {
        folderFallback_->hide();
        return;
    }
    folderPath_->setText(QCoreApplication::translate("LogsPage", "没有可以打开目录的文件管理器。日志目录：%1")
                             .arg(viewModel_.logsDirectoryURL().toLocalFile()));
    folderFallback_->show();
}

} // namespace BrevantApp
