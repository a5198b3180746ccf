#pragma once

#include "core/baseform.h"
#include "flows/wifiproto.h"

#include <QMessageBox>
#include <QPointer>
#include <QVector>

class QLineEdit;

namespace DOV {
class CCmd;
}

// Wireless page: lets a USB printer scan for networks and joins it to the chosen one.
class WifiConfForm : public BaseForm
{
    Q_OBJECT

public:
    explicit WifiConfForm(QWidget *parent = nullptr);

    void InitForm() override;

    void ShowWaitingBox(QString const &text);
    void CloseWaitingBox();

    // True when the printer is on Ethernet.
    bool GetNetConnectStatus(int vid, int pid, QString port);
    bool GetNetConnectStatus_LX(int vid, int pid, QString port, unsigned char const *payload);

    // Run a scan and hand back the raw answer (legacy) or the record list (LX) in out, which holds outSize bytes.
    bool get_WifiInfo_USB(int vid, int pid, QString port, unsigned char *out, int outSize, int *outLen);
    bool get_WifiInfo_USB_LX(int vid, int pid, QString port, unsigned char *out, int outSize, int *outLen);

    bool FormatWifiBuf(unsigned char *buf, int count);
    void ParseRecvWifiBuf(unsigned char *buf, int len);
    void ParseRecvWifiBuf_LX(unsigned char *buf, int len);
    void UpdateWifiComboBox();

    // Legacy configuration message in out (outSize bytes); its length, or 0 when out is missing, a text is empty
    // or the message does not fit.
    unsigned GetWiFiParam(QString const &ssid, QString const &password, bool encrypted, QString const &encryption,
                          unsigned char *out, int outSize);
    // LX configuration frame in cmd (capacity set by the caller); false when the payload does not fit.
    bool GetWiFiParam_LX(QString const &ssid, QString const &password, QString encryption, DOV::CCmd &cmd);
    int set_WifiInfo_USB(int vid, int pid, QString port, unsigned char *message, int length, unsigned char *answer,
                         int answerSize, int *answerLen);
    int Check_WifiConnectStatus(int vid, int pid, QString port, unsigned char *answer, int answerSize, int *answerLen);

    // What the page shows and holds, for callers that inspect it.
    const QVector<WifiInfo> &wifiList() const { return m_vecWifiList; }
    const WifiInfo &selection() const { return m_stSelected; }
    QMessageBox *waitingBox() const { return m_pWaitingBox; }

public slots:
    void OnButtonGetClicked();
    void OnButtonSetClicked();
    void OnWifiSelected(int index);

protected slots:
    void OnComboBoxDeviceChanged(int index) override;

private:
    void ConnectLX(int vid, int pid, const QString &port);
    void ConnectLegacy(int vid, int pid, const QString &port);
    bool CheckPrinter(stPrinterInfo &info, int &vid, int &pid);

    QVector<WifiInfo> m_vecWifiList;
    WifiInfo m_stSelected;

    QLabel *m_pLabelWifi;
    QComboBox *m_pComboBoxWifi;
    QPushButton *m_pButtonGet;
    QLabel *m_pLabelPassword;
    QLineEdit *m_pLineEditPassword;
    QPushButton *m_pButtonSet;
    QPointer<QMessageBox> m_pWaitingBox;
};
