#pragma once

#include "core/baseform.h"

class AlignmentForm : public BaseForm
{
    Q_OBJECT

public:
    explicit AlignmentForm(QWidget *parent = nullptr);

    void InitForm() override;

protected slots:
    void OnComboBoxDeviceChanged(int index) override;
};
