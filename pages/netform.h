#pragma once

#include "core/baseform.h"
#include "device/UtilLibusb.h"
#include "flows/netproto.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Network settings page: reads a USB printer's IP configuration (address source and seven addresses) and
// writes a new one, with the legacy messages or, for LX printers, the DOV exchanges.
class NetForm : public BaseForm
{
    Q_OBJECT

public:
    static constexpr int c_iRowCount = 7;   // address rows: IP, mask, gateway, DNS 1, DNS 2, WINS 1, WINS 2
    static constexpr int c_iOctetCount = 4; // octet edits per row
    static constexpr int c_iFirstWinsRow = 5;

    explicit NetForm(QWidget *parent = nullptr);

    void InitForm() override;

    static bool isNetworkSupported(const QString &name);
    static bool CheckIsVELALXPrinter(int pid);
    static bool CheckIsK9LXPrinter(int pid);

    // Legacy exchanges and messages. Buffers are the caller's, with their capacity.
    bool CheckPrinterIPStatusUSB(int vid, int pid, QString port, unsigned char *out, int outSize, int *outLen);
    bool ParseRecvData(unsigned char *raw, int rawLen, stIPInfo *info);
    bool WriteSendData(stIPInfo info, unsigned char *out, int outSize, int *outLen);

    // DOV exchanges of the LX printers.
    bool GetNetWorkCMode_LX(int vid, int pid, QString port, stIPInfo *info);
    bool CheckPrinterIPStatusUSB_LX(int vid, int pid, QString port, unsigned char *out, int outSize, int *outLen);
    bool ParseRecvData_NetInfo_LX(unsigned char *data, int len, stIPInfo *info);
    bool WriteSendData_LX(stIPInfo info, unsigned char *out, int outSize, int *outLen);

    void InitEdit();
    bool GetIPFromEdit(QString &out, QLineEdit **edits);
    bool SetIPToEdit(QString address, QLineEdit **edits);
    bool GetSheetInfo(stIPInfo &info);
    bool SetSheetInfo(stIPInfo info);
    void showErrorMsg(enLibUSBError code);

    // Interface (0 Ethernet, 1 Wi-Fi) that the next write addresses.
    int connectMode() const { return m_iConnectMode; }

protected slots:
    void OnComboBoxDeviceChanged(int index) override;
    void OnComboBoxSourceChanged(int index);
    void OnButtonGetClicked();
    void OnButtonSetClicked();

private:
    // Checks shared by read and write: a USB printer is chosen and its USB IDs are known.
    bool GetUsbPrinter(stPrinterInfo &printer, int &vid, int &pid);
    bool IsLxProductId(int pid) const { return CheckIsK9LXPrinter(pid) || CheckIsVELALXPrinter(pid); }
    void ReadLegacy(int vid, int pid, const QString &port);
    void ReadLX(int vid, int pid, const QString &port);

    QComboBox *m_pComboBoxSource;
    QLabel *m_pLabelRows[c_iRowCount + 1];
    QLineEdit *m_pEditOctets[c_iRowCount][c_iOctetCount];
    QPushButton *m_pButtonGet;
    QPushButton *m_pButtonSet;
    // Interface found by the last successful read; Ethernet until a read sets it.
    int m_iConnectMode = 0;
};
