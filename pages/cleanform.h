#pragma once

#include "core/baseform.h"

class CleanForm : public BaseForm
{
    Q_OBJECT

public:
    explicit CleanForm(QWidget *parent = nullptr);

    void InitForm() override;

protected slots:
    void OnComboBoxDeviceChanged(int index) override;
};
