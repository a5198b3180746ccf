#pragma once

#include "core/baseform.h"

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Validity times offered for a stored identity.
struct stTimeout
{
    const char *strLabel; // UTF-8
    std::int32_t iMinutes;
};

constexpr int c_iTimeoutCount = 5;
constexpr int c_iTimeoutDefaultIndex = 1; // 30 minutes
inline constexpr stTimeout c_timeoutList[c_iTimeoutCount] = {
    {"10分钟", 10}, {"30分钟", 30}, {"1小时", 60}, {"6小时", 360}, {"1天", 1440},
};

// Identity for the print path's identity authentication: user name, password and validity time, kept
// enciphered in the identity file. The page never talks to the printer; the selected printer only decides
// whether its model is offered the feature.
class IdentityForm : public BaseForm
{
    Q_OBJECT

public:
    explicit IdentityForm(QWidget *parent = nullptr);

    void InitForm() override;
    // Shows the stored identity while it is valid, otherwise empty fields and the default validity time.
    void InitEdit();

    static bool CheckIsK9LXPrinter(int pid);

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
