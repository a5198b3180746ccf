#pragma once

#include "core/baseform.h"

class NetForm : public BaseForm
{
    Q_OBJECT

public:
    explicit NetForm(QWidget *parent = nullptr);

    void InitForm() override;

protected slots:
    void OnComboBoxDeviceChanged(int index) override;
};
