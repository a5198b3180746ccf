#pragma once

#include "core/baseform.h"

#include <QFuture>
#include <QList>
#include <QVector>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

class QMessageBox;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace audit {
class logdata;
}

// The printer log page: fetches the print and fault logs from a USB printer into the log database and shows
// them ten records at a time, newest first. The fetch and every page load run on workers of the global thread
// pool; they never touch a widget and report through queued signals. The workers use the database one at a
// time (m_dbMutex), and page rows reach the GUI thread by value.
class AuditForm : public BaseForm
{
    Q_OBJECT

public:
    // One table row as shown, one text per column.
    struct stPrintLogInfo
    {
        QString PrintTime, UserName, HostName, FileName, PrintPage, PrintCopy, PrintResult;
    };
    struct stErrorLogInfo
    {
        QString FaultTime, FaultName, Result, PrintTime, UserName, HostName, FileName, PrintPage, PrintCopy;
    };

    static constexpr int c_nPageSize = 10;

    explicit AuditForm(QWidget *parent = nullptr);
    ~AuditForm() override;

    void InitForm() override;

    // The fetch (worker thread): pack, download, decompress and append both logs, then close the waiting box and
    // show the first page of the selected log.
    void GetLogdata(stPrinterInfo info);
    int getFileFromDev(QString port, const std::string &printLz5Path, const std::string &faultLz5Path);
    int SendDevCmd_PackLogs(int vid, int pid, QString port);
    int CheckDevStatus_PackLogs(int vid, int pid, QString port);
    int CommWithDeviceLoop(int vid, int pid, QString port, const std::string &localPath, const std::string &remotePath);
    bool DecompressLog(QString lz5Path, QString outPath);

    void DeleteLogdata();
    void StartWaitingBox();

    // Page loads (worker thread) of the page index and total given, for the kind given.
    void GetPrintLogFromSql(qint64 pageIndex, qint64 total);
    void GetErrorLogFromSql(qint64 pageIndex, qint64 total);

    // Waits until every worker the page started has ended.
    void WaitForWorkers();

    qint64 recordTotal() const { return m_nTotal; }
    qint64 pageIndex() const { return m_nPageIndex; }
    const QList<stPrintLogInfo> &printRows() const { return m_listPrint; }
    const QList<stErrorLogInfo> &errorRows() const { return m_listError; }

signals:
    void SgnRadioPrintLogClicked(bool selected);
    void SgnRadioErrorLogClicked(bool selected);
    void SgnUpdatePrintLogTable();
    void SgnUpdateErrorLogTable();
    void SgnCloseWaitingBox();
    // A page load's rows, handed to the GUI thread by value.
    void SgnPrintRowsLoaded(qint64 pageIndex, QList<AuditForm::stPrintLogInfo> rows);
    void SgnErrorRowsLoaded(qint64 pageIndex, QList<AuditForm::stErrorLogInfo> rows);

public slots:
    void OnComboBoxDeviceChanged(int index) override;
    void OnButtonGetClicked();
    void OnButtonPageUpClicked();
    void OnButtonPageDownClicked();
    void OnRadioPrintLogClicked(bool selected);
    void OnRadioErrorLogClicked(bool selected);
    void SoltUpdatePrintLogTable();
    void SoltUpdateErrorLogTable();
    void SoltCloseWaitingBox();

private slots:
    void OnPrintRowsLoaded(qint64 pageIndex, QList<AuditForm::stPrintLogInfo> rows);
    void OnErrorRowsLoaded(qint64 pageIndex, QList<AuditForm::stErrorLogInfo> rows);

private:
    enum enKind
    {
        KindNone = 0,
        KindPrint = 1,
        KindError = 2
    };

    void StartPageLoad();
    void SetHeaders(bool print);
    void StartWorker(const std::function<void()> &work);
    long CountOf(enKind kind);
    void RefreshLabel(int rows);

    QRadioButton *m_pRadioPrintLog;
    QRadioButton *m_pRadioErrorLog;
    QTableWidget *m_pTableLog;
    QPushButton *m_pButtonGet;
    QPushButton *m_pButtonPageUp;
    QPushButton *m_pButtonPageDown;
    QLabel *m_pLabelPage;
    QMessageBox *m_pWaitingBox = nullptr;

    // The log database; replaced by each fetch, used by one worker or the GUI thread at a time.
    audit::logdata *m_pLogdata = nullptr;
    std::mutex m_dbMutex;
    // GUI thread only.
    qint64 m_nTotal = 0;
    qint64 m_nPageIndex = 0;
    QList<stPrintLogInfo> m_listPrint;
    QList<stErrorLogInfo> m_listError;
    // The kind selected, kept for the fetch worker, which must not read the radio buttons.
    std::atomic<int> m_nKind{KindPrint};
    QList<QFuture<void>> m_listWorkers;
};

Q_DECLARE_METATYPE(AuditForm::stPrintLogInfo)
Q_DECLARE_METATYPE(AuditForm::stErrorLogInfo)
