#include "pages/identityform.h"

#include <QLabel>

IdentityForm::IdentityForm(QWidget *parent) : BaseForm(parent)
{
    m_pLabelTitle->setText(QStringLiteral("身份识别认证"));
}

void IdentityForm::InitForm()
{
    RefreshDeviceCombobox();
}

void IdentityForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
}
