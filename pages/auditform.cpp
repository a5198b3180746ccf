#include "pages/auditform.h"

#include <QLabel>

AuditForm::AuditForm(QWidget *parent) : BaseForm(parent)
{
    m_pLabelTitle->setText(QStringLiteral("打印机日志"));
}

void AuditForm::InitForm()
{
    RefreshDeviceCombobox();
}

void AuditForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
}
