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
    // Fixed names. One entry per feature page, each asking for its page; only the network and wireless entries
    // have a button on this page.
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
