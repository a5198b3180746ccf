#pragma once

#include "core/printerinfo.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

// Base of the eight feature pages: title, printer selector, back button and the helpers they share.
class BaseForm : public QWidget
{
    Q_OBJECT

public:
    explicit BaseForm(QWidget *parent = nullptr);

    // Refreshes the page before the window shows it; every page calls RefreshDeviceCombobox() here.
    virtual void InitForm() = 0;

    static QList<stPrinterInfo> GetPrinterInfo();
    void RefreshDeviceCombobox();

    static bool IsIPValid(QString text);
    // Fixed name. The UDP exchange (zorvex::udpSendRecv, which the flows call).
    static int UDPSendRecvData(QString ip, unsigned char *data, int len, unsigned char *buf, int size, int *recvLen);

    static int ShowMessageBoxOk(QString text);
    static int ShowMessageBoxOkCancel(QString text);

    static bool GetPrinterVidPid(QString text, int &vid, int &pid);
    // Fixed names. The catalogue's model tests (core/models.h, which the flows call), one declaration for every
    // page: by display name, from the capability table, and by USB product ID.
    static bool IsLXPrinter(const QString &name);
    static bool IsWifiSupported(const QString &name);
    static bool isNetworkSupported(const QString &name);
    static bool CheckIsVELALXPrinter(int pid);
    static bool CheckIsK9LXPrinter(int pid);

signals:
    void SgnChangeForm(int index);

protected slots:
    virtual void OnComboBoxDeviceChanged(int index) = 0;
    void OnButtonBackClicked();

protected:
    // The printer at the selector's current index; shows "请选择一个打印机进行操作！" and returns false when
    // the index is outside the list.
    bool GetSelectedPrinter(stPrinterInfo &info);

    QLabel *m_pLabelTitle;
    QLabel *m_pLabelPrinterName;
    QComboBox *m_pComboBoxDevice;
    QPushButton *m_pButtonBack;
    QList<stPrinterInfo> m_listPrinterInfo;
};
