#include "pages/alignmentform.h"

#include <QLabel>

AlignmentForm::AlignmentForm(QWidget *parent) : BaseForm(parent)
{
    m_pLabelTitle->setText(QStringLiteral("校准"));
}

void AlignmentForm::InitForm()
{
    RefreshDeviceCombobox();
}

void AlignmentForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
}
