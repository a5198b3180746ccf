#include "pages/cleanform.h"

#include <QLabel>

CleanForm::CleanForm(QWidget *parent) : BaseForm(parent)
{
    m_pLabelTitle->setText(QStringLiteral("清洁模式"));
}

void CleanForm::InitForm()
{
    RefreshDeviceCombobox();
}

void CleanForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
}
