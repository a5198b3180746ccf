#pragma once

#include "core/baseform.h"

class NetSecurityForm : public BaseForm
{
    Q_OBJECT

public:
    explicit NetSecurityForm(QWidget *parent = nullptr);

    void InitForm() override;

protected slots:
    void OnComboBoxDeviceChanged(int index) override;
};
