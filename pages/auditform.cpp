/*
 * Shows the print and fault logs of one printer, one page at a time. A fetch runs behind a waiting
 * box, and its success records in m_strLogPrinter whose logs the page shows; without that name no
 * page is loaded and export refuses. LoadPage then reads each page in the background. OnPageLoaded
 * copies the rows into m_listPrint or m_listError and emits the signal whose slot fills the table
 * and the counter. The radio buttons, the paging buttons and the loads all share m_nKind,
 * m_nPageIndex and m_nTotal.
 */
#include "pages/auditform.h"

#include "core/language.h"
#include "core/messages.h"
#include "core/ui/backgroundflow.h"
#include "core/ui/keyboard.h"
#include "core/ui/waitingbox.h"
#include "flows/logexport.h"
#include "flows/logflow.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTableWidget>

#include <cmath>

namespace {

const char *const c_szWaitingText = QT_TRANSLATE_NOOP("zorvex", "打印机日志读取中......");
const char *const c_szFirstPage = QT_TRANSLATE_NOOP("zorvex", "已经在第一页！");
const char *const c_szLastPage = QT_TRANSLATE_NOOP("zorvex", "已经在最后一页！");
const char *const c_szFetchFirst = QT_TRANSLATE_NOOP("zorvex", "请先读取打印机日志！");
// Filled by RefreshLabel with the 1-based page index and the page count, which is never shown
// below 1.
const char *const c_szPageCounter = QT_TRANSLATE_NOOP("zorvex", "第 %1/%2 页");

constexpr int c_iShortButtonWidth = 40; // the first- and last-page buttons (two characters)
constexpr int c_iButtonGap = 4;         // between the paging buttons
const char *const c_szExportTitle = QT_TRANSLATE_NOOP("zorvex", "导出日志");
const char *const c_szExporting = QT_TRANSLATE_NOOP("zorvex", "打印机日志导出中......");
const char *const c_szExported = QT_TRANSLATE_NOOP("zorvex", "已导出 %1 条记录到 %2");
const char *const c_szCsvFilter = QT_TRANSLATE_NOOP("zorvex", "CSV 文件 (*.csv)");
const char *const c_szJsonFilter = QT_TRANSLATE_NOOP("zorvex", "JSON 文件 (*.json)");

} // namespace

// Only forwards to the flow layer and uses none of the form's state.
void AuditForm::RemoveStaleFetchDirs()
{
    flow::removeStaleFetchDirs();
}

// The shown page starts empty, and the form is the parent of the page loader.
AuditForm::AuditForm(QWidget *parent)
    : BaseForm(parent), m_pShownPage(std::make_unique<flow::LogPage>()), m_pPageLoads(new BackgroundFlow(this))
{
    m_pLabelTitle->setText(tr("打印机日志"));

    const QRect name = m_pLabelPrinterName->geometry();
    const QRect combo = m_pComboBoxDevice->geometry();
    const int radioH = name.height();

    m_pRadioPrintLog = new QRadioButton(tr("打印日志"), this);
    m_pRadioPrintLog->setObjectName(QStringLiteral("radioPrintLog"));
    // The two radio buttons sit side by side, 100 px each, 40 px below the printer's name.
    m_pRadioPrintLog->setGeometry(name.x(), name.y() + 40, 100, radioH);
    m_pRadioErrorLog = new QRadioButton(tr("故障日志"), this);
    m_pRadioErrorLog->setObjectName(QStringLiteral("radioErrorLog"));
    m_pRadioErrorLog->setGeometry(name.x() + 100, name.y() + 40, 100, radioH);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(m_pRadioPrintLog);
    group->addButton(m_pRadioErrorLog);

    m_pTableLog = new QTableWidget(this);
    m_pTableLog->setObjectName(QStringLiteral("tableLog"));
    // Tab leaves the table for the paging buttons; the arrow keys move through its cells.
    m_pTableLog->setTabKeyNavigation(false);
    // A 350 px table centred on the page: a page 400 px wide puts it at x = 25.
    m_pTableLog->setGeometry((width() - 350) / 2, name.y() + 60, 350, 220);
    m_pTableLog->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_pButtonGet = new QPushButton(tr("读取/刷新"), this);
    // Its right edge is 10 px past the selector's right edge: it starts 70 px before that edge and
    // is 80 px wide.
    m_pButtonGet->setGeometry(combo.x() + combo.width() - 70, m_pRadioErrorLog->y() - 10, 80, 25);
    m_pButtonGet->setObjectName(QStringLiteral("buttonGet"));
    // Export writes the records of the kind shown, every one of them, to a file the user picks.
    m_pButtonExport = new QPushButton(tr("导出"), this);
    m_pButtonExport->setObjectName(QStringLiteral("buttonExport"));
    // It starts 60 px left of the read button and is 56 px wide, which leaves a 4 px gap.
    m_pButtonExport->setGeometry(m_pButtonGet->x() - 60, m_pButtonGet->y(), 56, m_pButtonGet->height());

    // Below the table: first, previous, next and last page, then the page counter.
    const QRect table = m_pTableLog->geometry();
    // QRect::bottom() is the last row inside the table, so the +1 is the first row below it; the
    // paging row sits 5 px under that.
    const int rowY = table.bottom() + 1 + 5;
    m_pButtonFirstPage = new QPushButton(tr("首页"), this);
    m_pButtonFirstPage->setObjectName(QStringLiteral("buttonFirstPage"));
    m_pButtonFirstPage->setGeometry(table.x(), rowY, c_iShortButtonWidth, radioH);
    m_pButtonPageUp = new QPushButton(tr("上一页"), this);
    m_pButtonPageUp->setObjectName(QStringLiteral("buttonPageUp"));
    // Each button starts c_iButtonGap past the previous one's last column, following the same
    // right()+1 rule as the rows.
    m_pButtonPageUp->setGeometry(m_pButtonFirstPage->geometry().right() + 1 + c_iButtonGap, rowY, 56, radioH);
    m_pButtonPageDown = new QPushButton(tr("下一页"), this);
    m_pButtonPageDown->setObjectName(QStringLiteral("buttonPageDown"));
    m_pButtonPageDown->setGeometry(m_pButtonPageUp->geometry().right() + 1 + c_iButtonGap, rowY, 56, radioH);
    m_pButtonLastPage = new QPushButton(tr("末页"), this);
    m_pButtonLastPage->setObjectName(QStringLiteral("buttonLastPage"));
    m_pButtonLastPage->setGeometry(m_pButtonPageDown->geometry().right() + 1 + c_iButtonGap, rowY, c_iShortButtonWidth,
                                   radioH);
    m_pLabelPage = new QLabel(this);
    m_pLabelPage->setObjectName(QStringLiteral("labelPage"));
    // The counter fills the room from 10 px after the last-page button to the table's right edge,
    // and its right alignment lines it up with the table.
    const int labelX = m_pButtonLastPage->geometry().right() + 1 + 10;
    m_pLabelPage->setGeometry(labelX, rowY, table.right() + 1 - labelX, radioH);
    m_pLabelPage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Page Up and Page Down page through the records wherever the focus is on the page.
    auto *pageUpKey = new QShortcut(QKeySequence(Qt::Key_PageUp), this, SLOT(OnButtonPageUpClicked()));
    // The keys fire only while the focus is on this form or one of its children, not on another
    // page.
    pageUpKey->setContext(Qt::WidgetWithChildrenShortcut);
    auto *pageDownKey = new QShortcut(QKeySequence(Qt::Key_PageDown), this, SLOT(OnButtonPageDownClicked()));
    pageDownKey->setContext(Qt::WidgetWithChildrenShortcut);

    connect(m_pRadioPrintLog, SIGNAL(toggled(bool)), this, SLOT(OnRadioPrintLogClicked(bool)));
    connect(m_pRadioErrorLog, SIGNAL(toggled(bool)), this, SLOT(OnRadioErrorLogClicked(bool)));
    connect(m_pButtonGet, SIGNAL(clicked()), this, SLOT(OnButtonGetClicked()));
    connect(m_pButtonPageUp, SIGNAL(clicked()), this, SLOT(OnButtonPageUpClicked()));
    connect(m_pButtonPageDown, SIGNAL(clicked()), this, SLOT(OnButtonPageDownClicked()));
    connect(m_pButtonFirstPage, SIGNAL(clicked()), this, SLOT(OnButtonFirstPageClicked()));
    connect(m_pButtonLastPage, SIGNAL(clicked()), this, SLOT(OnButtonLastPageClicked()));
    connect(m_pButtonExport, SIGNAL(clicked()), this, SLOT(OnButtonExportClicked()));
    // These signals lead back into the form's own slots: emitting them from the fetch or from
    // OnPageLoaded switches the kind or fills the table.
    connect(this, SIGNAL(SgnRadioPrintLogClicked(bool)), this, SLOT(OnRadioPrintLogClicked(bool)));
    connect(this, SIGNAL(SgnRadioErrorLogClicked(bool)), this, SLOT(OnRadioErrorLogClicked(bool)));
    connect(this, SIGNAL(SgnUpdatePrintLogTable()), this, SLOT(SoltUpdatePrintLogTable()));
    connect(this, SIGNAL(SgnUpdateErrorLogTable()), this, SLOT(SoltUpdateErrorLogTable()));

    // Tab stops once on the kind of log (the arrow keys choose within it), as radio buttons do.
    zorvex::setTabChain({m_pComboBoxDevice, m_pRadioPrintLog, m_pRadioErrorLog, m_pButtonExport, m_pButtonGet,
                         m_pTableLog, m_pButtonFirstPage, m_pButtonPageUp, m_pButtonPageDown, m_pButtonLastPage,
                         m_pButtonBack});
    zorvex::pressOnEnter(this);
    // The table is named by the kind of log it shows.
    connect(group, QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), m_pTableLog,
            [this](QAbstractButton *button, bool checked) {
                if (checked)
                    m_pTableLog->setAccessibleName(button->text());
            });

    // Made after the connections, so its toggled signal runs SelectKind(KindPrint), which sets the
    // headers; with no printer yet, nothing loads.
    m_pRadioPrintLog->setChecked(true);
}

AuditForm::~AuditForm() = default;

void AuditForm::InitForm()
{
    // The printer is forgotten first, so a kind switch set off by the radio calls below finds no
    // printer and loads nothing.
    DeleteLogdata();
    m_pRadioPrintLog->setChecked(true);
    m_pRadioErrorLog->setChecked(false);
    RefreshDeviceCombobox();
}

void AuditForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
}

void AuditForm::DeleteLogdata()
{
    // Resets every piece of paging state together: the printer, the shown page, the total and the
    // index.
    m_strLogPrinter.clear();
    *m_pShownPage = flow::LogPage();
    m_nTotal = 0;
    m_nPageIndex = 0;
    m_pPageLoads->drop(); // a page load still running belongs to the printer forgotten
}

// ---- read button and fetch ----

void AuditForm::OnButtonGetClicked()
{
    // The waiting box keeps the user out while a fetch runs; a click that still arrives starts nothing.
    if (m_bFetching)
        return;
    stPrinterInfo info;
    if (!GetSelectedPrinter(info))
        return;
    // A failed check only shows its message; the fetch flag and the button stay as they were.
    const flow::Outcome check = flow::checkLogPrinter(info);
    if (!check.ok()) {
        ShowMessageBoxOk(check.message);
        return;
    }

    // Both the flag and the disabled button stand in the way of a second fetch until this one
    // returns.
    m_bFetching = true;
    m_pButtonGet->setEnabled(false);
    const std::optional<flow::LogFetchResult> result = RunFlow<flow::LogFetchResult>(
        this, zorvex::text(c_szWaitingText), [info](auto progress) { return flow::fetchLogs(info, progress); });
    if (!result)
        return; // the page is gone or the application quits: touch nothing
    m_bFetching = false;
    m_pButtonGet->setEnabled(true);

    // When the printer was asked, the page shows what the database holds for it, whatever the fetch gave;
    // a database that could not be used shows nothing.
    if (result->fetchCode >= 0) {
        // The index is reset and the fetch's count stands as the total until the first page brings
        // its own. The emitted signal runs SelectKind, which starts loading page 0.
        m_strLogPrinter = info.Name;
        m_nPageIndex = 0;
        if (m_nKind == KindPrint) {
            m_nTotal = result->printCount;
            emit SgnRadioPrintLogClicked(true);
        } else if (m_nKind == KindError) {
            m_nTotal = result->faultCount;
            emit SgnRadioErrorLogClicked(true);
        }
    }
    // Shown even when the fetch failed, and after the kind switch above has already started a
    // load.
    if (!result->outcome.message.isEmpty())
        ShowMessageBoxOk(result->outcome.message);
}

// ---- kinds, pages and tables ----

void AuditForm::SetHeaders(bool print)
{
    // clear() drops every item and the header labels but keeps the row count; the column count
    // then follows the kind's headers.
    m_pTableLog->clear();
    const QStringList headers = flow::logHeaders(print ? flow::LogKind::Print : flow::LogKind::Fault);
    m_pTableLog->setColumnCount(headers.size());
    m_pTableLog->setHorizontalHeaderLabels(headers);
}

void AuditForm::SelectKind(enKind kind)
{
    m_nKind = kind;
    SetHeaders(kind == KindPrint);
    m_nPageIndex = 0;
    // The total arrives with the first page; without a printer there are no records.
    if (m_strLogPrinter.isEmpty())
        m_nTotal = 0;
    // While a printer is known, m_nTotal keeps the previous count until the loaded page replaces
    // it.
    StartPageLoad();
}

void AuditForm::OnRadioPrintLogClicked(bool selected)
{
    if (selected)
        SelectKind(KindPrint);
}

void AuditForm::OnRadioErrorLogClicked(bool selected)
{
    if (selected)
        SelectKind(KindError);
}

void AuditForm::StartPageLoad()
{
    // A kind that is neither print nor error loads nothing.
    if (m_nKind == KindPrint)
        GetPrintLogFromSql();
    else if (m_nKind == KindError)
        GetErrorLogFromSql();
}

void AuditForm::GetPrintLogFromSql()
{
    LoadPage(true);
}

void AuditForm::GetErrorLogFromSql()
{
    LoadPage(false);
}

void AuditForm::LoadPage(bool print)
{
    // A load asked for without a printer still overtakes the one running.
    if (m_strLogPrinter.isEmpty()) {
        m_pPageLoads->drop();
        return;
    }
    // The load works only on copies taken here, so later changes to the printer, the index or the
    // shown page do not alter it.
    const QString name = m_strLogPrinter;
    const flow::LogKind kind = print ? flow::LogKind::Print : flow::LogKind::Fault;
    const qint64 index = m_nPageIndex;
    // The page shown: a page next to it is read from the edge of its rows.
    const flow::LogPage shown = *m_pShownPage;
    // Asks for c_nPageSize records starting at the page index; the finished page comes back
    // through OnPageLoaded.
    m_pPageLoads->run([name, kind, index, shown]() { return flow::logPage(name, kind, index, c_nPageSize, shown); },
                      [this](const flow::LogPage &page) { OnPageLoaded(page); });
}

// Only the page asked for last is shown; a load that finds no rows leaves the table and the label as they are.
void AuditForm::OnPageLoaded(const flow::LogPage &page)
{
    // On failure the table, the total and the shown page stay as they were.
    if (!page.outcome.ok()) {
        if (!page.outcome.message.isEmpty())
            ShowMessageBoxOk(page.outcome.message);
        return;
    }
    // The total is taken before the empty check, so the page count stays current even when the
    // table is not redrawn.
    m_nTotal = page.total;
    if (page.rows.isEmpty())
        return;
    *m_pShownPage = page;
    if (page.kind == flow::LogKind::Print) {
        m_listPrint.clear();
        for (const QStringList &c : page.rows)
            m_listPrint.append({c.value(0), c.value(1), c.value(2), c.value(3), c.value(4), c.value(5), c.value(6)});
        emit SgnUpdatePrintLogTable();
    } else {
        m_listError.clear();
        for (const QStringList &c : page.rows)
            m_listError.append({c.value(0), c.value(1), c.value(2), c.value(3), c.value(4), c.value(5), c.value(6),
                                c.value(7), c.value(8)});
        emit SgnUpdateErrorLogTable();
    }
}

void AuditForm::RefreshLabel(int rows)
{
    // Each page brings new rows: the columns are fitted to them and the view goes back to the
    // first row.
    m_pTableLog->resizeColumnsToContents();
    m_pTableLog->scrollToTop();
    // The page counter; the records the page holds, of how many, in its tool tip.
    const qint64 first = m_nPageIndex * c_nPageSize;
    // With no records PageCount is 0, and qMax turns it into "1/1" instead of "1/0".
    m_pLabelPage->setText(zorvex::text(c_szPageCounter).arg(m_nPageIndex + 1).arg(qMax<qint64>(1, PageCount())));
    m_pLabelPage->setToolTip(QStringLiteral("(%1-%2/%3)").arg(first + 1).arg(first + rows).arg(m_nTotal));
}

qint64 AuditForm::PageCount() const
{
    // Division rounded up: with 50 per page, totals of 0, 50 and 51 give 0, 1 and 2 pages.
    return qint64(std::ceil(double(m_nTotal) / c_nPageSize));
}

void AuditForm::SoltUpdatePrintLogTable()
{
    // An empty list leaves the table as it was.
    if (m_listPrint.isEmpty())
        return;
    // clearContents keeps the header labels that SetHeaders set.
    m_pTableLog->clearContents();
    m_pTableLog->setRowCount(m_listPrint.size());
    for (int r = 0; r < m_listPrint.size(); ++r) {
        const stPrintLogInfo &row = m_listPrint.at(r);
        // The order of these cells is the column order; it has to match the print headers from
        // flow::logHeaders.
        const QString cells[] = {row.PrintTime, row.UserName,  row.HostName,   row.FileName,
                                 row.PrintPage, row.PrintCopy, row.PrintResult};
        for (int c = 0; c < 7; ++c)
            m_pTableLog->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    RefreshLabel(m_listPrint.size());
}

void AuditForm::SoltUpdateErrorLogTable()
{
    if (m_listError.isEmpty())
        return;
    m_pTableLog->clearContents();
    m_pTableLog->setRowCount(m_listError.size());
    for (int r = 0; r < m_listError.size(); ++r) {
        const stErrorLogInfo &row = m_listError.at(r);
        // Nine cells, matching the fault headers; the order of these cells is the column order.
        const QString cells[] = {row.FaultTime, row.FaultName, row.Result,    row.PrintTime, row.UserName,
                                 row.HostName,  row.FileName,  row.PrintPage, row.PrintCopy};
        for (int c = 0; c < 9; ++c)
            m_pTableLog->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    RefreshLabel(m_listError.size());
}

void AuditForm::OnButtonPageUpClicked()
{
    // On the first page this only shows a message and loads nothing.
    if (m_nPageIndex < 1) {
        ShowMessageBoxOk(zorvex::text(c_szFirstPage));
        return;
    }
    --m_nPageIndex;
    StartPageLoad();
}

void AuditForm::OnButtonPageDownClicked()
{
    const qint64 pages = PageCount();
    // With 3 pages, index 1 moves to 2 and loads it, while index 2 gets the message; with no
    // records there are 0 pages, so only the message shows.
    if (m_nPageIndex + 1 < pages) {
        ++m_nPageIndex;
        StartPageLoad();
    } else {
        ShowMessageBoxOk(zorvex::text(c_szLastPage));
    }
}

void AuditForm::OnButtonFirstPageClicked()
{
    if (m_nPageIndex < 1) {
        ShowMessageBoxOk(zorvex::text(c_szFirstPage));
        return;
    }
    m_nPageIndex = 0;
    StartPageLoad();
}

void AuditForm::OnButtonLastPageClicked()
{
    const qint64 pages = PageCount();
    // With 0 pages the test holds for index 0, so the index can never be set to -1.
    if (m_nPageIndex + 1 >= pages) {
        ShowMessageBoxOk(zorvex::text(c_szLastPage));
        return;
    }
    m_nPageIndex = pages - 1;
    StartPageLoad();
}

// ---- export ----

QString AuditForm::ChooseExportFile(bool print, bool &json)
{
    // The JSON filter's text is compared later, so the same translated strings go into the dialog
    // and into the checks.
    const QString csvFilter = zorvex::text(c_szCsvFilter);
    const QString jsonFilter = zorvex::text(c_szJsonFilter);
    QFileDialog dialog(this, zorvex::text(c_szExportTitle));
    dialog.setObjectName(QStringLiteral("exportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({csvFilter, jsonFilter});
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setDirectory(QDir::home());
    dialog.selectFile(print ? tr("打印日志.csv") : tr("故障日志.csv"));
    // Switching the filter swaps the default suffix, so a name typed without an extension gets
    // .json or .csv.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, jsonFilter](const QString &filter) {
        dialog.setDefaultSuffix(filter == jsonFilter ? QStringLiteral("json") : QStringLiteral("csv"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString path = dialog.selectedFiles().constFirst();
    // A name ending in .json always means JSON, and one ending in .csv means CSV; any other name
    // follows the chosen filter. So "log.csv" under the JSON filter is written as CSV.
    json = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ||
           (!path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) && dialog.selectedNameFilter() == jsonFilter);
    return path;
}

void AuditForm::OnButtonExportClicked()
{
    // Export needs the printer that a successful fetch recorded.
    if (m_strLogPrinter.isEmpty()) {
        ShowMessageBoxOk(zorvex::text(c_szFetchFirst));
        return;
    }
    // Any kind other than error is exported as the print log.
    const flow::LogKind kind = m_nKind == KindError ? flow::LogKind::Fault : flow::LogKind::Print;
    bool json = false;
    const QString path = ChooseExportFile(kind == flow::LogKind::Print, json);
    if (path.isEmpty())
        return;
    const flow::LogExportFormat format = json ? flow::LogExportFormat::Json : flow::LogExportFormat::Csv;
    const QString name = m_strLogPrinter;
    const std::optional<flow::LogExportResult> result =
        RunFlow<flow::LogExportResult>(this, zorvex::text(c_szExporting), [name, kind, format, path](auto) {
            return flow::exportLogsToFile(name, kind, format, path);
        });
    if (!result)
        return;
    // Success reports the record count and the path in native separators; a failure without a
    // message stays silent.
    if (result->outcome.ok())
        ShowMessageBoxOk(zorvex::text(c_szExported).arg(result->records).arg(QDir::toNativeSeparators(path)));
    else if (!result->outcome.message.isEmpty())
        ShowMessageBoxOk(result->outcome.message);
}
