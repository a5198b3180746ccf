#include "pages/netform.h"

#include <QLabel>

NetForm::NetForm(QWidget *parent) : BaseForm(parent)
{
    m_pLabelTitle->setText(QStringLiteral("网络配置"));
}

void NetForm::InitForm()
{
    RefreshDeviceCombobox();
}

void NetForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
}
