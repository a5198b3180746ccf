#pragma once

#include "core/baseform.h"

#include <QByteArray>

class QLabel;
class QPushButton;

// Sends one maintenance command to printer over USB or UDP. True when it reached the printer (a USB printer
// that takes the command but does not answer counts); otherwise failure holds the message to show.
bool SendMaintenanceCommand(const stPrinterInfo &printer, const QByteArray &command, QString &failure);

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
