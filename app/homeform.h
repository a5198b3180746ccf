#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// Home page: the maker logo and the entries to network settings and wireless connection.
class HomeForm : public QWidget
{
    Q_OBJECT

public:
    explicit HomeForm(QWidget *parent = nullptr);

signals:
    void SgnChangeForm(int index);

private slots:
    void OnButtonAlignmentFormClicked();
    void OnButtonCleanFormClicked();
    void OnButtonNetFormClicked();
    void OnButtonWatermarkFormClicked();
    void OnButtonAuditFormClicked();
    void OnButtonNetSecurityClicked();
    void OnButtonIdentityFormClicked();
    void OnButtonWifiConfFormClicked();

private:
    QLabel *m_pLabelLogo;
    QLabel *m_pLabelTitle;
    QPushButton *m_pButtonNet;
    QPushButton *m_pButtonWifi;
};
