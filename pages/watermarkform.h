#pragma once

#include "core/baseform.h"

class WatermarkForm : public BaseForm
{
    Q_OBJECT

public:
    explicit WatermarkForm(QWidget *parent = nullptr);

    void InitForm() override;

protected slots:
    void OnComboBoxDeviceChanged(int index) override;
};
