#pragma once

#include "core/ui/baseform.h"
#include "flows/maintproto.h"

class QLabel;
class QPushButton;
class QSpinBox;

// Alignment in two steps: print the alignment page (step 1), then send the seven values read off it (step 2).
class AlignmentForm : public BaseForm
{
    Q_OBJECT

public:
    explicit AlignmentForm(QWidget *parent = nullptr);

    void InitForm() override;
    // false: step 1 (print the page); true: step 2 (enter the values, all reset to 0).
    void SetAlignmentEnable(bool on);

protected slots:
    void OnComboBoxDeviceChanged(int index) override;
    void OnButtonPrintClicked();
    void OnButtonFinishClicked();

private:
    QLabel *m_pLabelTipA; // step 2 instruction
    QLabel *m_pLabelTipB; // step 1 instruction
    QLabel *m_pLabelNumber[maint::c_iAlignmentRows];
    QLabel *m_pLabelPicture[maint::c_iAlignmentRows];
    QSpinBox *m_pSpinBoxValue[maint::c_iAlignmentRows];
    QPushButton *m_pButtonPrint;
    QPushButton *m_pButtonFinish;
};
