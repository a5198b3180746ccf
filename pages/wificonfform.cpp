#include "pages/wificonfform.h"

#include <QLabel>

WifiConfForm::WifiConfForm(QWidget *parent) : BaseForm(parent)
{
    m_pLabelTitle->setText(QStringLiteral("无线网络连接"));
}

void WifiConfForm::InitForm()
{
    RefreshDeviceCombobox();
}

void WifiConfForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
}
