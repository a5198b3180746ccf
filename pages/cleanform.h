#pragma once

#include "core/ui/baseform.h"

class QLabel;
class QPushButton;

// Cleaning: sends the cleaning job, then the repeated-cleaning job until another printer is chosen.
class CleanForm : public BaseForm
{
    Q_OBJECT

public:
    explicit CleanForm(QWidget *parent = nullptr);

    void InitForm() override;

protected slots:
    void OnComboBoxDeviceChanged(int index) override;
    void OnButtonCleanClicked();

private:
    QLabel *m_pLabelPicture;
    QLabel *m_pLabelTip;
    QPushButton *m_pButtonClean;
    bool m_bReClean = false; // a cleaning job was sent to the chosen printer: the next one is a repeat
};
