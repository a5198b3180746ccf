/*
 * A fixed-size widget with a title label, a printer selector and a back button, which fills the
 * selector from the printer list file and hands out the selected printer's record.
 * m_listPrinterInfo and the selector's items are kept in the same order, so a selector index is
 * also a list index. The other methods pass address checks, UDP exchanges, USB id lookups and
 * model capability tests on to zorvex functions, and show message boxes with the application title
 * and localised button texts.
 */
#include "core/baseform.h"

#include "core/messages.h"
#include "core/models.h"
#include "core/netutil.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

BaseForm::BaseForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BaseForm"));
    // The size is set first because the back button's position below is computed from width():
    // (400 - 80) / 2 puts it at x = 160.
    resize(400, 420);

    m_pLabelTitle = new QLabel(this);
    m_pLabelTitle->resize(150, 26);
    m_pLabelTitle->move(10, 10);
    QFont titleFont = m_pLabelTitle->font();
    titleFont.setPointSize(15);
    m_pLabelTitle->setFont(titleFont);

    m_pLabelPrinterName = new QLabel(QStringLiteral("打印机名称"), this);
    m_pLabelPrinterName->resize(115, 18);
    m_pLabelPrinterName->move(35, 50);

    m_pComboBoxDevice = new QComboBox(this);
    m_pComboBoxDevice->resize(220, 20);
    m_pComboBoxDevice->move(150, 50);
    m_pComboBoxDevice->clear();
    // Connected before the selector is ever filled, so the slot also runs during
    // RefreshDeviceCombobox, while items are cleared and added.
    connect(m_pComboBoxDevice, SIGNAL(currentIndexChanged(int)), this, SLOT(OnComboBoxDeviceChanged(int)));

    m_pButtonBack = new QPushButton(QStringLiteral("返回"), this);
    m_pButtonBack->resize(80, 26);
    m_pButtonBack->move((width() - m_pButtonBack->width()) / 2, 360);
    connect(m_pButtonBack, SIGNAL(clicked()), this, SLOT(OnButtonBackClicked()));
}

QList<stPrinterInfo> BaseForm::GetPrinterInfo()
{
    return zorvex::readPrinterList(zorvex::printerListPath());
}

void BaseForm::RefreshDeviceCombobox()
{
    // The list is replaced first: the selector reports index changes while it is refilled.
    m_listPrinterInfo = GetPrinterInfo();
    m_pComboBoxDevice->clear();
    for (const stPrinterInfo &info : qAsConst(m_listPrinterInfo))
        m_pComboBoxDevice->addItem(info.Name);
    // On an empty list nothing is selected, the index stays -1 and GetSelectedPrinter refuses it.
    if (!m_listPrinterInfo.isEmpty())
        m_pComboBoxDevice->setCurrentIndex(0);
}

bool BaseForm::GetSelectedPrinter(stPrinterInfo &info)
{
    const int index = m_pComboBoxDevice->currentIndex();
    // The index is checked against the list, not only against -1, so an index the list does not
    // cover shows the hint instead.
    if (index < 0 || index >= m_listPrinterInfo.size()) {
        ShowMessageBoxOk(QString::fromUtf8(msg::c_szSelectPrinter));
        return false;
    }
    info = m_listPrinterInfo.at(index);
    return true;
}

bool BaseForm::IsIPValid(QString text)
{
    return zorvex::isIPv4Valid(text);
}

int BaseForm::UDPSendRecvData(QString ip, unsigned char *data, int len, unsigned char *buf, int size, int *recvLen)
{
    return zorvex::udpSendRecv(ip, data, len, buf, size, recvLen);
}

int BaseForm::ShowMessageBoxOk(QString text)
{
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(msg::c_szAppTitle), text, QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QString::fromUtf8(msg::c_szButtonOk));
    return box.exec();
}

int BaseForm::ShowMessageBoxOkCancel(QString text)
{
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(msg::c_szAppTitle), text,
                    QMessageBox::Ok | QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(QString::fromUtf8(msg::c_szButtonOk));
    box.button(QMessageBox::Cancel)->setText(QString::fromUtf8(msg::c_szButtonCancel));
    // Cancel is the default, so pressing Enter does not confirm.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec();
}

bool BaseForm::GetPrinterVidPid(QString text, int &vid, int &pid)
{
    return zorvex::findPrinterVidPid(text, vid, pid);
}

bool BaseForm::IsLXPrinter(const QString &name)
{
    return (zorvex::modelCapFlags(name) & c_uCapLX) != 0;
}

bool BaseForm::IsWifiSupported(const QString &name)
{
    return (zorvex::modelCapFlags(name) & c_uCapWifi) != 0;
}

void BaseForm::OnButtonBackClicked()
{
    emit SgnChangeForm(0);
}
