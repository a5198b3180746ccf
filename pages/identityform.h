#pragma once

#include "core/baseform.h"

class IdentityForm : public BaseForm
{
    Q_OBJECT

public:
    explicit IdentityForm(QWidget *parent = nullptr);

    void InitForm() override;

protected slots:
    void OnComboBoxDeviceChanged(int index) override;
};
