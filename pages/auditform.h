#pragma once

#include "core/ui/baseform.h"

#include <QList>
#include <QString>

#include <memory>

class BackgroundFlow;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace flow {
struct LogPage;
}

// The printer log page: fetches the print and fault logs of a USB printer into the log database and shows them
// ten records at a time, newest first. The page only reads its controls and shows results: the fetch runs as a
// flow behind the waiting box, and every count and page load runs as a flow on a pool worker whose result comes
// back by value; the GUI thread never touches the database.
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

    // Removes the fetch directories an earlier run of this user could not remove (it was killed, or the machine
    // stopped) once nothing in them changed for a day. The window program calls it as it starts.
    static void RemoveStaleFetchDirs();

    void InitForm() override;

    // Forgets the printer whose records are shown: the page then shows no records until the next fetch.
    void DeleteLogdata();
    // Start the page load of the page index shown, for its kind.
    void GetPrintLogFromSql();
    void GetErrorLogFromSql();

    qint64 recordTotal() const { return m_nTotal; }
    qint64 pageIndex() const { return m_nPageIndex; }
    bool isFetching() const { return m_bFetching; }
    const QList<stPrintLogInfo> &printRows() const { return m_listPrint; }
    const QList<stErrorLogInfo> &errorRows() const { return m_listError; }

signals:
    void SgnRadioPrintLogClicked(bool selected);
    void SgnRadioErrorLogClicked(bool selected);
    void SgnUpdatePrintLogTable();
    void SgnUpdateErrorLogTable();

public slots:
    void OnComboBoxDeviceChanged(int index) override;
    void OnButtonGetClicked();
    void OnButtonPageUpClicked();
    void OnButtonPageDownClicked();
    void OnButtonFirstPageClicked();
    void OnButtonLastPageClicked();
    void OnButtonExportClicked();
    void OnRadioPrintLogClicked(bool selected);
    void OnRadioErrorLogClicked(bool selected);
    void SoltUpdatePrintLogTable();
    void SoltUpdateErrorLogTable();

private:
    enum enKind
    {
        KindNone = 0,
        KindPrint = 1,
        KindError = 2
    };

    void StartPageLoad();
    void LoadPage(bool print);
    void OnPageLoaded(const flow::LogPage &page);
    void SelectKind(enKind kind);
    void SetHeaders(bool print);
    void RefreshLabel(int rows);
    qint64 PageCount() const;
    // Asks where to export the records of kind; empty when the user cancelled. format follows the file's name
    // (.json) or the type chosen in the dialog.
    QString ChooseExportFile(bool print, bool &json);

    QRadioButton *m_pRadioPrintLog;
    QRadioButton *m_pRadioErrorLog;
    QTableWidget *m_pTableLog;
    QPushButton *m_pButtonGet;
    QPushButton *m_pButtonPageUp;
    QPushButton *m_pButtonPageDown;
    QPushButton *m_pButtonFirstPage;
    QPushButton *m_pButtonLastPage;
    QPushButton *m_pButtonExport;
    QLabel *m_pLabelPage;

    // The printer whose records the page shows (set by a fetch); empty: none.
    QString m_strLogPrinter;
    qint64 m_nTotal = 0;
    qint64 m_nPageIndex = 0;
    QList<stPrintLogInfo> m_listPrint;
    QList<stErrorLogInfo> m_listError;
    enKind m_nKind = KindPrint;
    // The last page loaded with rows (of either kind; a page load only starts from it when it matches).
    std::unique_ptr<flow::LogPage> m_pShownPage;
    // Runs the page loads: only the latest one asked for is shown.
    BackgroundFlow *m_pPageLoads;
    bool m_bFetching = false;
};
