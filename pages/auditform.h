#pragma once

#include "core/baseform.h"

class AuditForm : public BaseForm
{
    Q_OBJECT

public:
    explicit AuditForm(QWidget *parent = nullptr);

    void InitForm() override;

protected slots:
    void OnComboBoxDeviceChanged(int index) override;
};
