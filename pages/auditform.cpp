#include "pages/auditform.h"

#include "core/messages.h"
#include "core/waitingbox.h"
#include "flows/logflow.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtConcurrent>

#include <cmath>

namespace {

const char *const c_szWaitingText = "打印机日志读取中......";
const char *const c_szFirstPage = "已经在第一页！";
const char *const c_szLastPage = "已经在最后一页！";

} // namespace

AuditForm::AuditForm(QWidget *parent) : BaseForm(parent), m_pShownPage(std::make_unique<flow::LogPage>())
{
    m_pLabelTitle->setText(QStringLiteral("打印机日志"));

    const QRect name = m_pLabelPrinterName->geometry();
    const QRect combo = m_pComboBoxDevice->geometry();
    const int radioH = name.height();

    m_pRadioPrintLog = new QRadioButton(QStringLiteral("打印日志"), this);
    m_pRadioPrintLog->setGeometry(name.x(), name.y() + 40, 100, radioH);
    m_pRadioErrorLog = new QRadioButton(QStringLiteral("故障日志"), this);
    m_pRadioErrorLog->setGeometry(name.x() + 100, name.y() + 40, 100, radioH);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(m_pRadioPrintLog);
    group->addButton(m_pRadioErrorLog);

    m_pTableLog = new QTableWidget(this);
    m_pTableLog->setGeometry((width() - 350) / 2, name.y() + 60, 350, 220);
    m_pTableLog->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_pButtonGet = new QPushButton(QStringLiteral("读取/刷新"), this);
    m_pButtonGet->setGeometry(combo.x() + combo.width() - 70, m_pRadioErrorLog->y() - 10, 80, 25);

    const QRect table = m_pTableLog->geometry();
    m_pButtonPageUp = new QPushButton(QStringLiteral("上一页"), this);
    m_pButtonPageUp->setGeometry(table.x(), table.bottom() + 1 + 5, 56, radioH);
    m_pButtonPageDown = new QPushButton(QStringLiteral("下一页"), this);
    m_pButtonPageDown->setGeometry(table.x() + 60, m_pButtonPageUp->y(), 56, radioH);
    m_pLabelPage = new QLabel(this);
    const int labelX = m_pButtonPageDown->geometry().right() + 1 + 10;
    m_pLabelPage->setGeometry(labelX, m_pButtonPageUp->y(), table.right() + 1 - labelX, radioH);

    connect(m_pRadioPrintLog, SIGNAL(toggled(bool)), this, SLOT(OnRadioPrintLogClicked(bool)));
    connect(m_pRadioErrorLog, SIGNAL(toggled(bool)), this, SLOT(OnRadioErrorLogClicked(bool)));
    connect(m_pButtonGet, SIGNAL(clicked()), this, SLOT(OnButtonGetClicked()));
    connect(m_pButtonPageUp, SIGNAL(clicked()), this, SLOT(OnButtonPageUpClicked()));
    connect(m_pButtonPageDown, SIGNAL(clicked()), this, SLOT(OnButtonPageDownClicked()));
    connect(this, SIGNAL(SgnRadioPrintLogClicked(bool)), this, SLOT(OnRadioPrintLogClicked(bool)));
    connect(this, SIGNAL(SgnRadioErrorLogClicked(bool)), this, SLOT(OnRadioErrorLogClicked(bool)));
    connect(this, SIGNAL(SgnUpdatePrintLogTable()), this, SLOT(SoltUpdatePrintLogTable()));
    connect(this, SIGNAL(SgnUpdateErrorLogTable()), this, SLOT(SoltUpdateErrorLogTable()));

    m_pRadioPrintLog->setChecked(true);
}

AuditForm::~AuditForm() = default;

void AuditForm::InitForm()
{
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
    m_strLogPrinter.clear();
    *m_pShownPage = flow::LogPage();
    m_nTotal = 0;
    m_nPageIndex = 0;
    ++m_nLoadSerial; // a page load still running belongs to the printer forgotten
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
    const flow::Outcome check = flow::checkLogPrinter(info);
    if (!check.ok()) {
        ShowMessageBoxOk(check.message);
        return;
    }

    m_bFetching = true;
    m_pButtonGet->setEnabled(false);
    const std::optional<flow::LogFetchResult> result = RunFlow<flow::LogFetchResult>(
        this, QString::fromUtf8(c_szWaitingText), [info](auto progress) { return flow::fetchLogs(info, progress); });
    if (!result)
        return; // the page is gone or the application quits: touch nothing
    m_bFetching = false;
    m_pButtonGet->setEnabled(true);

    // When the printer was asked, the page shows what the database holds for it, whatever the fetch gave;
    // a database that could not be used shows nothing.
    if (result->fetchCode >= 0) {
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
    if (!result->outcome.message.isEmpty())
        ShowMessageBoxOk(result->outcome.message);
}

// ---- kinds, pages and tables ----

void AuditForm::SetHeaders(bool print)
{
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
    if (m_nKind == KindPrint)
        GetPrintLogFromSql();
    else if (m_nKind == KindError)
        GetErrorLogFromSql();
}

void AuditForm::GetPrintLogFromSql()
{
    const quint64 serial = ++m_nLoadSerial;
    if (m_strLogPrinter.isEmpty())
        return;
    const QString name = m_strLogPrinter;
    const qint64 index = m_nPageIndex;
    // The page shown: a page next to it is read from the edge of its rows.
    const flow::LogPage shown = *m_pShownPage;
    // The watcher is the page's child: a result that arrives after the page has gone is never delivered.
    auto *watcher = new QFutureWatcher<flow::LogPage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial]() {
        watcher->deleteLater();
        OnPageLoaded(serial, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(
        [name, index, shown]() { return flow::logPage(name, flow::LogKind::Print, index, c_nPageSize, shown); }));
}

void AuditForm::GetErrorLogFromSql()
{
    const quint64 serial = ++m_nLoadSerial;
    if (m_strLogPrinter.isEmpty())
        return;
    const QString name = m_strLogPrinter;
    const qint64 index = m_nPageIndex;
    // The page shown: a page next to it is read from the edge of its rows.
    const flow::LogPage shown = *m_pShownPage;
    auto *watcher = new QFutureWatcher<flow::LogPage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial]() {
        watcher->deleteLater();
        OnPageLoaded(serial, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(
        [name, index, shown]() { return flow::logPage(name, flow::LogKind::Fault, index, c_nPageSize, shown); }));
}

// Only the page asked for last is shown; a load that finds no rows leaves the table and the label as they are.
void AuditForm::OnPageLoaded(quint64 serial, const flow::LogPage &page)
{
    if (serial != m_nLoadSerial)
        return;
    if (!page.outcome.ok()) {
        if (!page.outcome.message.isEmpty())
            ShowMessageBoxOk(page.outcome.message);
        return;
    }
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
    m_pTableLog->resizeColumnsToContents();
    m_pTableLog->scrollToTop();
    const qint64 first = m_nPageIndex * c_nPageSize;
    m_pLabelPage->setText(QStringLiteral("(%1-%2/%3)").arg(first + 1).arg(first + rows).arg(m_nTotal));
}

void AuditForm::SoltUpdatePrintLogTable()
{
    if (m_listPrint.isEmpty())
        return;
    m_pTableLog->clearContents();
    m_pTableLog->setRowCount(m_listPrint.size());
    for (int r = 0; r < m_listPrint.size(); ++r) {
        const stPrintLogInfo &row = m_listPrint.at(r);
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
        const QString cells[] = {row.FaultTime, row.FaultName, row.Result,    row.PrintTime, row.UserName,
                                 row.HostName,  row.FileName,  row.PrintPage, row.PrintCopy};
        for (int c = 0; c < 9; ++c)
            m_pTableLog->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    RefreshLabel(m_listError.size());
}

void AuditForm::OnButtonPageUpClicked()
{
    if (m_nPageIndex < 1) {
        ShowMessageBoxOk(QString::fromUtf8(c_szFirstPage));
        return;
    }
    --m_nPageIndex;
    StartPageLoad();
}

void AuditForm::OnButtonPageDownClicked()
{
    const qint64 pages = qint64(std::ceil(double(m_nTotal) / c_nPageSize));
    if (m_nPageIndex + 1 < pages) {
        ++m_nPageIndex;
        StartPageLoad();
    } else {
        ShowMessageBoxOk(QString::fromUtf8(c_szLastPage));
    }
}
