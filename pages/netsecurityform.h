#pragma once

#include "core/baseform.h"
#include "device/UtilLibusb.h"
#include "flows/netsecproto.h"

class QLabel;
class QPushButton;

// Network security protection: reads the printer's protection state into the combo box and writes the state
// chosen there. Only printers of product ID 0 are served.
class NetSecurityForm : public BaseForm
{
    Q_OBJECT

public:
    explicit NetSecurityForm(QWidget *parent = nullptr);

    void InitForm() override;

    // Reads the state. 0: the data part (at most size bytes of it) is in out, its length in *outLen;
    // 1: transport failure or an answer of 7 bytes or fewer (its message was shown); 2: the answer failed the
    // frame check; 3: the answer had no data part.
    int CheckNetSecStatusUSB(int vid, int pid, QString port, unsigned char *out, int *outLen, int size);
    bool ParseRecvData_NetSec(unsigned char *data, int len, stNetSec *sec);
    void SetSheetInfo(stNetSec sec);
    bool GetSheetInfo(stNetSec *sec);
    // Builds the write frame for sec into out (size bytes) and stores its length. Returns 1 when the
    // protection is being switched off, 0 when switched on, -1 when the frame could not be built or does not fit.
    int GenCmd_SetNetSec(stNetSec sec, unsigned char *out, int *outLen, int size);
    // Classifies the raw answer to a write: 0 accepted, 2 bad magic, 4 too short, 5 refused.
    int CheckRecData(unsigned char *answer, int len);
    void showErrorMsg(enLibUSBError code);

    bool CheckIsK9LXPrinter(int pid);

    // The exchanges of the two flows once the printer passed the checks: read the state into the combo box,
    // and write sec; each reports its outcome in a message box (a read that succeeds shows none).
    void GetNetSecUSB(int vid, int pid, const QString &port);
    void SetNetSecUSB(int vid, int pid, const QString &port, stNetSec sec);

protected slots:
    void OnComboBoxDeviceChanged(int index) override;
    void OnButtonGetClicked();
    void OnButtonSetClicked();

private:
    // The selected USB printer and its IDs; shows the message and returns false when there is none or it is
    // not connected by USB.
    bool GetSelectedUsbPrinter(stPrinterInfo &printer);

    QLabel *m_pLabelNetSec;
    QComboBox *m_pComboBoxNetSec;
    QPushButton *m_pButtonGet;
    QPushButton *m_pButtonSet;
};
