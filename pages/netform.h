#pragma once

#include "core/ui/baseform.h"
#include "flows/netflow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Network settings page: reads a USB printer's IP configuration (address source and seven addresses) and
// writes a new one. The page reads and checks its controls, runs the read or write flow (flows/netflow.h) on a
// worker behind a waiting box and shows the outcome.
class NetForm : public BaseForm
{
    Q_OBJECT

public:
    static constexpr int c_iRowCount = 7;   // address rows: IP, mask, gateway, DNS 1, DNS 2, WINS 1, WINS 2
    static constexpr int c_iOctetCount = 4; // octet edits per row
    static constexpr int c_iFirstWinsRow = 5;

    explicit NetForm(QWidget *parent = nullptr);

    void InitForm() override;

    // Fixed names. Single exchanges and message builders, forwarding to the flow layer (flows/netflow.h), which
    // the page's actions call instead. Buffers are the caller's, with their capacity. None of them shows a
    // message.
    bool CheckPrinterIPStatusUSB(int vid, int pid, QString port, unsigned char *out, int outSize, int *outLen);
    bool ParseRecvData(unsigned char *raw, int rawLen, stIPInfo *info);
    bool WriteSendData(stIPInfo info, unsigned char *out, int outSize, int *outLen);

    // Fixed names, forwarding like those above. LX: sets info->iConnectMode (0 when the query failed) and
    // remembers the mode for this printer only when the printer answered 1 or 2. True only when the transport
    // failed.
    bool GetNetWorkCMode_LX(int vid, int pid, QString port, stIPInfo *info);
    bool CheckPrinterIPStatusUSB_LX(int vid, int pid, QString port, unsigned char *out, int outSize, int *outLen);
    bool ParseRecvData_NetInfo_LX(unsigned char *data, int len, stIPInfo *info);
    bool WriteSendData_LX(stIPInfo info, unsigned char *out, int outSize, int *outLen);

    void InitEdit();
    bool GetIPFromEdit(QString &out, QLineEdit **edits);
    bool SetIPToEdit(QString address, QLineEdit **edits);
    bool GetSheetInfo(stIPInfo &info);
    bool SetSheetInfo(stIPInfo info);
    // Fixed name. Shows the transport message of a USB exchange result (flows report these themselves).
    void showErrorMsg(int code);

    // Interface (0 Ethernet, 1 Wi-Fi, -1 unknown) last found, and the device URI of the printer it was found on.
    // A write to any other printer asks that printer first.
    int connectMode() const { return m_iConnectMode; }
    QString connectModePort() const { return m_strConnectModePort; }

protected slots:
    void OnComboBoxDeviceChanged(int index) override;
    void OnComboBoxSourceChanged(int index);
    void OnButtonGetClicked();
    void OnButtonSetClicked();

private:
    // The chosen printer when it may be read (read = true) or written; shows the refusal otherwise.
    bool GetNetworkPrinter(stPrinterInfo &printer, bool read);
    bool IsLxProductId(int pid) const { return CheckIsK9LXPrinter(pid) || CheckIsVELALXPrinter(pid); }
    void RememberConnectMode(const QString &port, int mode);
    // Focuses the address row (0..6) and selects its first octet that is not a number 0-255.
    void MarkRow(int row);

    QComboBox *m_pComboBoxSource;
    QLabel *m_pLabelRows[c_iRowCount + 1];
    QLineEdit *m_pEditOctets[c_iRowCount][c_iOctetCount];
    QPushButton *m_pButtonGet;
    QPushButton *m_pButtonSet;
    // Interface found by the last read or write, and the printer (device URI) it belongs to.
    int m_iConnectMode = -1;
    QString m_strConnectModePort;
};
