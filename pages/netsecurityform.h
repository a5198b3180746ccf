#pragma once

#include "core/ui/baseform.h"
#include "flows/netsecflow.h"

class QLabel;
class QPushButton;

// Network security protection: reads the printer's protection state into the combo box and writes the state
// chosen there. The exchanges and their checks are the flows of flows/netsecflow.h; only printers of product
// ID 0 are served.
class NetSecurityForm : public BaseForm
{
    Q_OBJECT

public:
    explicit NetSecurityForm(QWidget *parent = nullptr);

    void InitForm() override;

    // Fixed name. Parses a read answer's data (netsec::parseState, which the read flow calls).
    bool ParseRecvData_NetSec(unsigned char *data, int len, stNetSec *sec);
    void SetSheetInfo(stNetSec sec);
    bool GetSheetInfo(stNetSec *sec);
    // Fixed name. Builds the write frame (netsec::buildWriteFrame, which the write flow calls) for sec into out (size
    // bytes) and stores its length. Returns 1 when the protection is being switched off, 0 when switched on, -1 when
    // the frame could not be built or does not fit.
    int GenCmd_SetNetSec(stNetSec sec, unsigned char *out, int *outLen, int size);
    // Fixed name. Shows the transport message of a USB exchange result (flows report these themselves).
    void showErrorMsg(int code);

    // Shows the outcome of a read: the state in the combo box, or the failure's message (combo box unchanged).
    void ShowReadResult(const flow::NetSecReadResult &result);

protected slots:
    void OnComboBoxDeviceChanged(int index) override;
    void OnButtonGetClicked();
    void OnButtonSetClicked();

private:
    QLabel *m_pLabelNetSec;
    QComboBox *m_pComboBoxNetSec;
    QPushButton *m_pButtonGet;
    QPushButton *m_pButtonSet;
};
