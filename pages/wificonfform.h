#pragma once

#include "core/ui/baseform.h"
#include "flows/wifiproto.h"

#include <QVector>

class QLineEdit;

// Wireless page: lets a USB printer scan for networks and joins it to the chosen one. A view: the scan and the
// join run as flows (flows/wififlow.h) on a worker behind a waiting box.
class WifiConfForm : public BaseForm
{
    Q_OBJECT

public:
    explicit WifiConfForm(QWidget *parent = nullptr);

    void InitForm() override;

    // Fills the network combo box from the list, one item per network (its name as best decoded), or the
    // single hint "未找到WiFi网络" when the list is empty.
    void UpdateWifiComboBox();

    // What the page shows and holds, for callers that inspect it.
    const QVector<WifiInfo> &wifiList() const { return m_vecWifiList; }
    const WifiInfo &selection() const { return m_stSelected; }

public slots:
    void OnButtonGetClicked();
    void OnButtonSetClicked();
    void OnWifiSelected(int index);

protected slots:
    // A list belongs to the printer that scanned it: choosing another printer forgets it.
    void OnComboBoxDeviceChanged(int index) override;

protected:
    QVector<WifiInfo> m_vecWifiList;
    WifiInfo m_stSelected;

private:
    void ClearNetworks();

    stPrinterInfo m_stScannedBy; // printer whose scan filled the list

    QLabel *m_pLabelWifi;
    QComboBox *m_pComboBoxWifi;
    QPushButton *m_pButtonGet;
    QLabel *m_pLabelPassword;
    QLineEdit *m_pLineEditPassword;
    QPushButton *m_pButtonSet;
};
