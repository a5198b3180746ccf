#pragma once

#include "core/ui/baseform.h"
#include "flows/identityflow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Identity for the print path's identity authentication: user name, password and validity time, kept
// enciphered in the identity file. The page never talks to the printer; the selected printer only decides
// whether its model is offered the feature. The page only reads and fills its fields; storing and reading the
// identity are the identity flows.
class IdentityForm : public BaseForm
{
    Q_OBJECT

public:
    explicit IdentityForm(QWidget *parent = nullptr);

    void InitForm() override;
    // Shows the stored identity while it is valid, otherwise empty fields and the default validity time.
    void InitEdit();

protected slots:
    void OnComboBoxDeviceChanged(int index) override;
    void OnButtonSetClicked();

private:
    QLabel *m_pLabelUser;
    QLineEdit *m_pLineEditUser;
    QLabel *m_pLabelPassword;
    QLineEdit *m_pLineEditPassword;
    QLabel *m_pLabelTimeout;
    QComboBox *m_pComboBoxTimeout;
    QPushButton *m_pButtonSet;
};
