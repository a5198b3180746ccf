#include "pages/netsecurityform.h"

#include <QLabel>

NetSecurityForm::NetSecurityForm(QWidget *parent) : BaseForm(parent)
{
    m_pLabelTitle->setText(QStringLiteral("网络安全防护"));
}

void NetSecurityForm::InitForm()
{
    RefreshDeviceCombobox();
}

void NetSecurityForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
}
