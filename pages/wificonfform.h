#pragma once

#include "core/baseform.h"

class WifiConfForm : public BaseForm
{
    Q_OBJECT

public:
    explicit WifiConfForm(QWidget *parent = nullptr);

    void InitForm() override;

protected slots:
    void OnComboBoxDeviceChanged(int index) override;
};
