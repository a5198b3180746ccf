#include "pages/auditform.h"

#include "audit/audit_log.h"
#include "audit/log_fetch.h"
#include "audit/lz5.h"
#include "core/messages.h"
#include "core/models.h"
#include "core/paths.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QThread>
#include <QtConcurrent>

#include <cmath>
#include <vector>

namespace {

const char *const c_szWaitingText = "打印机日志读取中......";
const char *const c_szFirstPage = "已经在第一页！";
const char *const c_szLastPage = "已经在最后一页！";

const char *const c_szPrintHeaders[] = {"打印时间", "用户名", "计算机名", "文件名", "打印页数", "打印份数", "打印结果"};
const char *const c_szErrorHeaders[] = {"故障时间",     "故障类型",   "处理结果", "相关打印时间", "相关用户名",
                                        "相关计算机名", "相关文件名", "打印页数", "打印份数"};

// A time whose display text starts with "19" (time 0 and the placeholders of missing fields) shows blank.
QString timeText(const std::string &text)
{
    return text.rfind("19", 0) == 0 ? QStringLiteral(" ") : QString::fromStdString(text);
}

// Copies: the stored count when above 0, else 1 for a job with pages, else 0.
QString copiesText(int64_t copies, int64_t pages)
{
    return QString::number(copies > 0 ? copies : (pages > 0 ? 1 : 0));
}

QString resultText(int64_t result)
{
    if (result == 1)
        return QStringLiteral("取消");
    if (result == 2)
        return QStringLiteral("中止");
    return QStringLiteral("完成");
}

QString localLogPath(const char *name)
{
    return zorvex::installPrefix() + QStringLiteral("auditlog/") + QLatin1String(name);
}

} // namespace

AuditForm::AuditForm(QWidget *parent) : BaseForm(parent)
{
    qRegisterMetaType<QList<AuditForm::stPrintLogInfo>>("QList<AuditForm::stPrintLogInfo>");
    qRegisterMetaType<QList<AuditForm::stErrorLogInfo>>("QList<AuditForm::stErrorLogInfo>");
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
    connect(this, SIGNAL(SgnCloseWaitingBox()), this, SLOT(SoltCloseWaitingBox()));
    connect(this, &AuditForm::SgnPrintRowsLoaded, this, &AuditForm::OnPrintRowsLoaded, Qt::QueuedConnection);
    connect(this, &AuditForm::SgnErrorRowsLoaded, this, &AuditForm::OnErrorRowsLoaded, Qt::QueuedConnection);

    m_pRadioPrintLog->setChecked(true);
}

AuditForm::~AuditForm()
{
    WaitForWorkers();
    DeleteLogdata();
}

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
    {
        std::lock_guard<std::mutex> lock(m_dbMutex);
        if (!m_pLogdata)
            return;
        m_pLogdata->exit();
        delete m_pLogdata;
        m_pLogdata = nullptr;
    }
    // The numbers belong to the GUI thread; the fetch worker leaves them to the radio slot it triggers.
    if (QThread::currentThread() == thread()) {
        m_nTotal = 0;
        m_nPageIndex = 0;
    }
}

void AuditForm::StartWorker(const std::function<void()> &work)
{
    for (int i = m_listWorkers.size() - 1; i >= 0; --i)
        if (m_listWorkers[i].isFinished())
            m_listWorkers.removeAt(i);
    m_listWorkers.append(QtConcurrent::run(work));
}

void AuditForm::WaitForWorkers()
{
    // A worker may still queue page loads while it ends; wait until none is left.
    while (!m_listWorkers.isEmpty()) {
        QFuture<void> f = m_listWorkers.takeFirst();
        f.waitForFinished();
    }
}

// ---- read button and fetch ----

void AuditForm::OnButtonGetClicked()
{
    stPrinterInfo info;
    if (!GetSelectedPrinter(info))
        return;
    if (info.ConnectType != 1) {
        ShowMessageBoxOk(QString::fromUtf8(msg::c_szSelectUsbPrinter));
        return;
    }
    // A port that names no catalogue model gives no USB IDs; such a printer is refused like an unsupported one.
    int vid = 0;
    int pid = 0;
    if (!GetPrinterVidPid(info.Port, vid, pid) || !zorvex::isK9LxProductId(pid)) {
        ShowMessageBoxOk(QString::fromUtf8(msg::c_szUnsupportedModel));
        return;
    }
    StartWorker([this, info]() { GetLogdata(info); });
    StartWaitingBox();
}

void AuditForm::StartWaitingBox()
{
    auto *box = new QMessageBox(QMessageBox::Information, QString::fromUtf8(msg::c_szAppTitle),
                                QString::fromUtf8(c_szWaitingText), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlags(box->windowFlags() & ~Qt::WindowCloseButtonHint);
    box->button(QMessageBox::Ok)->hide();
    m_pWaitingBox = box;
    box->exec();
}

void AuditForm::SoltCloseWaitingBox()
{
    if (m_pWaitingBox) {
        QMessageBox *box = m_pWaitingBox;
        m_pWaitingBox = nullptr;
        box->close();
    }
}

void AuditForm::GetLogdata(stPrinterInfo info)
{
    audit::logdata *db = nullptr;
    {
        DeleteLogdata();
        std::lock_guard<std::mutex> lock(m_dbMutex);
        m_pLogdata = db = new audit::logdata(info.Name.toStdString());
        // A database that does not open makes the appends refuse and the counts 0.
        db->init();
    }

    const QString printLz5 = localLogPath("print.log.lz5");
    const QString faultLz5 = localLogPath("fault.log.lz5");
    if (getFileFromDev(info.Port, printLz5.toStdString(), faultLz5.toStdString()) == 0) {
        const QString printLog = localLogPath("print.log");
        const QString faultLog = localLogPath("fault.log");
        const bool printOk = DecompressLog(printLz5, printLog);
        const bool faultOk = DecompressLog(faultLz5, faultLog);
        {
            std::lock_guard<std::mutex> lock(m_dbMutex);
            // The page may have dropped the database meanwhile (it is shown again); then nothing is stored.
            if (printOk && m_pLogdata == db)
                db->print_append(printLog.toStdString());
            if (faultOk && m_pLogdata == db)
                db->fault_append(faultLog.toStdString());
        }
        for (const QString &path : {printLz5, faultLz5, printLog, faultLog})
            QFile::remove(path);
    }

    emit SgnCloseWaitingBox();
    // The radio slot sets the total and the page index on the GUI thread and loads the first page.
    const int kind = m_nKind.load();
    if (kind == KindPrint)
        emit SgnRadioPrintLogClicked(true);
    else if (kind == KindError)
        emit SgnRadioErrorLogClicked(true);
}

int AuditForm::getFileFromDev(QString port, const std::string &printLz5Path, const std::string &faultLz5Path)
{
    return audit::fetchLogFiles(port, printLz5Path, faultLz5Path);
}

int AuditForm::SendDevCmd_PackLogs(int vid, int pid, QString port)
{
    return audit::sendPackLogs(vid, pid, port);
}

int AuditForm::CheckDevStatus_PackLogs(int vid, int pid, QString port)
{
    return audit::checkPackStatus(vid, pid, port);
}

int AuditForm::CommWithDeviceLoop(int vid, int pid, QString port, const std::string &localPath,
                                  const std::string &remotePath)
{
    return audit::downloadLog(vid, pid, port, localPath, remotePath);
}

bool AuditForm::DecompressLog(QString lz5Path, QString outPath)
{
    return audit::decompressLogFile(lz5Path, outPath);
}

// ---- kinds, pages and tables ----

long AuditForm::CountOf(enKind kind)
{
    std::lock_guard<std::mutex> lock(m_dbMutex);
    if (!m_pLogdata)
        return 0;
    return kind == KindPrint ? m_pLogdata->print_count() : m_pLogdata->fault_count();
}

void AuditForm::SetHeaders(bool print)
{
    m_pTableLog->clear();
    QStringList headers;
    if (print) {
        for (const char *h : c_szPrintHeaders)
            headers << QString::fromUtf8(h);
    } else {
        for (const char *h : c_szErrorHeaders)
            headers << QString::fromUtf8(h);
    }
    m_pTableLog->setColumnCount(headers.size());
    m_pTableLog->setHorizontalHeaderLabels(headers);
}

void AuditForm::OnRadioPrintLogClicked(bool selected)
{
    if (!selected)
        return;
    m_nKind = KindPrint;
    SetHeaders(true);
    m_nPageIndex = 0;
    m_nTotal = CountOf(KindPrint);
    StartPageLoad();
}

void AuditForm::OnRadioErrorLogClicked(bool selected)
{
    if (!selected)
        return;
    m_nKind = KindError;
    SetHeaders(false);
    m_nPageIndex = 0;
    m_nTotal = CountOf(KindError);
    StartPageLoad();
}

void AuditForm::StartPageLoad()
{
    const qint64 index = m_nPageIndex;
    const qint64 total = m_nTotal;
    if (m_nKind == KindPrint)
        StartWorker([this, index, total]() { GetPrintLogFromSql(index, total); });
    else if (m_nKind == KindError)
        StartWorker([this, index, total]() { GetErrorLogFromSql(index, total); });
}

void AuditForm::GetPrintLogFromSql(qint64 pageIndex, qint64 total)
{
    const qint64 offset = pageIndex * c_nPageSize;
    if (offset >= total)
        return;
    const qint64 limit = qMin<qint64>(c_nPageSize, total - offset);
    std::vector<audit::cquery_print *> rows;
    bool ok;
    {
        std::lock_guard<std::mutex> lock(m_dbMutex);
        if (!m_pLogdata)
            return;
        ok = m_pLogdata->print_query(rows, long(offset), long(limit));
    }
    QList<stPrintLogInfo> list;
    for (size_t i = 0; ok && i < rows.size() && i < size_t(limit); ++i) {
        const audit::cquery_print &r = *rows[i];
        list.append({timeText(r.PrintTime), QString::fromStdString(r.UserName), QString::fromStdString(r.HostName),
                     QString::fromStdString(r.FileName), QString::number(r.PrintPage),
                     copiesText(r.PrintCopy, r.PrintPage), resultText(r.PrintResult)});
    }
    for (audit::cquery_print *r : rows)
        delete r;
    if (ok)
        emit SgnPrintRowsLoaded(pageIndex, list);
}

void AuditForm::GetErrorLogFromSql(qint64 pageIndex, qint64 total)
{
    const qint64 offset = pageIndex * c_nPageSize;
    if (offset >= total)
        return;
    const qint64 limit = qMin<qint64>(c_nPageSize, total - offset);
    std::vector<audit::cquery_fault *> rows;
    bool ok;
    {
        std::lock_guard<std::mutex> lock(m_dbMutex);
        if (!m_pLogdata)
            return;
        ok = m_pLogdata->fault_query(rows, long(offset), long(limit));
    }
    QList<stErrorLogInfo> list;
    for (size_t i = 0; ok && i < rows.size() && i < size_t(limit); ++i) {
        const audit::cquery_fault &r = *rows[i];
        list.append({timeText(r.FaultTime), QString::fromStdString(r.FaultName), QString::fromStdString(r.RESULT),
                     timeText(r.PrintTime), QString::fromStdString(r.UserName), QString::fromStdString(r.HostName),
                     QString::fromStdString(r.FileName), QString::number(r.PrintPage),
                     copiesText(r.PrintCopy, r.PrintPage)});
    }
    for (audit::cquery_fault *r : rows)
        delete r;
    if (ok)
        emit SgnErrorRowsLoaded(pageIndex, list);
}

// Rows of a page that is no longer the one asked for (a later click or a kind change) are dropped.
void AuditForm::OnPrintRowsLoaded(qint64 pageIndex, QList<AuditForm::stPrintLogInfo> rows)
{
    if (m_nKind != KindPrint || pageIndex != m_nPageIndex)
        return;
    m_listPrint = rows;
    emit SgnUpdatePrintLogTable();
}

void AuditForm::OnErrorRowsLoaded(qint64 pageIndex, QList<AuditForm::stErrorLogInfo> rows)
{
    if (m_nKind != KindError || pageIndex != m_nPageIndex)
        return;
    m_listError = rows;
    emit SgnUpdateErrorLogTable();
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
