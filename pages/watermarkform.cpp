#include "pages/watermarkform.h"

#include <QLabel>

WatermarkForm::WatermarkForm(QWidget *parent) : BaseForm(parent)
{
    m_pLabelTitle->setText(QStringLiteral("水印设置"));
}

void WatermarkForm::InitForm()
{
    RefreshDeviceCombobox();
}

void WatermarkForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
}
