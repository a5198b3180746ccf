#include "pages/netsecurityform.h"

#include "core/messages.h"
#include "core/models.h"
#include "device/UtilLog.h"
#include "device/dov.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int c_iConnectUsb = 1; // ConnectType of a USB printer
const char *const c_szLogSource = "../netsecurityform";
const char *const c_szUnknownOption = "未知选项";

} // namespace

#define NETSEC_LOG(...) WriteStringLog(c_szLogSource, __LINE__, __FUNCTION__, __VA_ARGS__)

NetSecurityForm::NetSecurityForm(QWidget *parent) : BaseForm(parent)
{
    setObjectName(QStringLiteral("NetSecurityForm"));
    resize(400, 300);
    m_pLabelTitle->setText(QStringLiteral("网络安全防护"));

    const QPoint namePos = m_pLabelPrinterName->pos();
    const int pageWidth = width();
    const int backWidth = m_pButtonBack->width();

    m_pLabelNetSec = new QLabel(QStringLiteral("网络安全防护"), this);
    m_pLabelNetSec->resize(m_pLabelPrinterName->size());
    m_pLabelNetSec->move(namePos.x(), namePos.y() + 30);

    m_pComboBoxNetSec = new QComboBox(this);
    m_pComboBoxNetSec->setObjectName(QStringLiteral("comboBoxNetSec"));
    m_pComboBoxNetSec->resize(120, 20);
    m_pComboBoxNetSec->move(m_pComboBoxDevice->x(), namePos.y() + 30);
    m_pComboBoxNetSec->addItem(QStringLiteral("关闭")); // index 0: protection off
    m_pComboBoxNetSec->addItem(QStringLiteral("开启")); // index 1: protection on
    m_pComboBoxNetSec->setCurrentIndex(0);

    const int gap = (pageWidth - 2 * backWidth) / 3;
    m_pButtonGet = new QPushButton(QStringLiteral("读取"), this);
    m_pButtonGet->setObjectName(QStringLiteral("buttonGet"));
    m_pButtonGet->resize(m_pButtonBack->size());
    m_pButtonGet->move(gap, namePos.y() + 60);
    connect(m_pButtonGet, SIGNAL(clicked()), this, SLOT(OnButtonGetClicked()));

    m_pButtonSet = new QPushButton(QStringLiteral("设置"), this);
    m_pButtonSet->setObjectName(QStringLiteral("buttonSet"));
    m_pButtonSet->resize(m_pButtonBack->size());
    m_pButtonSet->move(pageWidth - backWidth - gap, namePos.y() + 60);
    connect(m_pButtonSet, SIGNAL(clicked()), this, SLOT(OnButtonSetClicked()));
}

void NetSecurityForm::InitForm()
{
    RefreshDeviceCombobox();
    m_pComboBoxNetSec->setCurrentIndex(0);
}

void NetSecurityForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
}

bool NetSecurityForm::CheckIsK9LXPrinter(int pid)
{
    return zorvex::isK9LxProductId(pid);
}

void NetSecurityForm::showErrorMsg(enLibUSBError code)
{
    ShowMessageBoxOk(QString::fromUtf8(msg::transportErrorText(code)));
}

int NetSecurityForm::CheckNetSecStatusUSB(int vid, int pid, QString port, unsigned char *out, int *outLen, int size)
{
    DOV::CCmd cmd(netsec::c_iFrameCapacity);
    netsec::buildReadCmd(cmd);
    NETSEC_LOG(QStringLiteral("Try to send and recv usb data."));

    unsigned char answer[netsec::c_iAnswerSize] = {};
    int received = 0;
    const int code = USBSendRecvData(vid, pid, port, cmd.m_pBuffer, static_cast<int>(cmd.m_nLength), answer,
                                     sizeof(answer), &received);
    if (code != USB_OK || received < netsec::c_iMinReadAnswer) {
        showErrorMsg(static_cast<enLibUSBError>(code));
        return netsec::READ_TRANSPORT;
    }

    received = std::min(received, netsec::c_iAnswerSize);
    DOV::CParse parse(cmd, netsec::c_iAnswerSize);
    std::memcpy(parse.m_pRecvBuf, answer, static_cast<size_t>(received));
    if (!parse.CheckResult(static_cast<size_t>(received))) {
        NETSEC_LOG(QStringLiteral("CheckResult failed: Invalid response data."));
        return netsec::READ_BAD_FRAME;
    }
    unsigned char *data = nullptr;
    size_t dataLen = 0;
    if (!parse.GetData(data, dataLen)) {
        NETSEC_LOG(QStringLiteral("Failed to get data from the response."));
        return netsec::READ_NO_DATA;
    }
    // The data part lies inside the received answer; copy what fits the caller's buffer.
    const size_t copied =
        std::min({dataLen, static_cast<size_t>(size > 0 ? size : 0), static_cast<size_t>(netsec::c_iAnswerSize)});
    std::memcpy(out, data, copied);
    *outLen = static_cast<int>(copied);
    return netsec::READ_OK;
}

bool NetSecurityForm::ParseRecvData_NetSec(unsigned char *data, int len, stNetSec *sec)
{
    return netsec::parseState(data, len, sec);
}

void NetSecurityForm::SetSheetInfo(stNetSec sec)
{
    m_pComboBoxNetSec->setCurrentIndex(sec.iNetSecStatus == netsec::c_iStatusOn ? 1 : 0);
}

bool NetSecurityForm::GetSheetInfo(stNetSec *sec)
{
    const int index = m_pComboBoxNetSec->currentIndex();
    if (index != netsec::c_iStatusOff && index != netsec::c_iStatusOn) {
        std::printf("%s\n", c_szUnknownOption);
        std::fflush(stdout);
        return false;
    }
    sec->iNetSecStatus = index;
    return true;
}

int NetSecurityForm::GenCmd_SetNetSec(stNetSec sec, unsigned char *out, int *outLen, int size)
{
    const bool on = sec.iNetSecStatus == netsec::c_iStatusOn;
    const QByteArray frame = netsec::buildWriteFrame(on);
    if (frame.isEmpty() || frame.size() > size) {
        *outLen = 0;
        return -1;
    }
    std::memcpy(out, frame.constData(), static_cast<size_t>(frame.size()));
    *outLen = frame.size();
    return on ? 0 : 1;
}

int NetSecurityForm::CheckRecData(unsigned char *answer, int len)
{
    return netsec::classifyWriteAnswer(answer, len);
}

bool NetSecurityForm::GetSelectedUsbPrinter(stPrinterInfo &printer)
{
    if (!GetSelectedPrinter(printer))
        return false;
    if (printer.ConnectType != c_iConnectUsb) {
        ShowMessageBoxOk(QString::fromUtf8(msg::c_szSelectUsbPrinter));
        return false;
    }
    return true;
}

void NetSecurityForm::OnButtonGetClicked()
{
    stPrinterInfo printer;
    if (!GetSelectedUsbPrinter(printer))
        return;
    int vid = 0;
    int pid = 0;
    if (!GetPrinterVidPid(printer.Port, vid, pid) || !CheckIsK9LXPrinter(pid)) {
        ShowMessageBoxOk(QString::fromUtf8(msg::c_szUnsupportedModel));
        return;
    }

    GetNetSecUSB(vid, pid, printer.Port);
}

void NetSecurityForm::GetNetSecUSB(int vid, int pid, const QString &port)
{
    unsigned char data[netsec::c_iAnswerSize] = {};
    int len = 0;
    const int result = CheckNetSecStatusUSB(vid, pid, port, data, &len, sizeof(data));
    if (result == netsec::READ_OK) {
        stNetSec sec;
        ParseRecvData_NetSec(data, len, &sec);
        SetSheetInfo(sec);
    } else if (result == netsec::READ_TRANSPORT) {
        NETSEC_LOG(QStringLiteral("LIBUSB transfer failed !"));
    } else {
        ShowMessageBoxOk(netsec::readFailureText(result));
    }
}

void NetSecurityForm::OnButtonSetClicked()
{
    stPrinterInfo printer;
    if (!GetSelectedUsbPrinter(printer))
        return;
    int vid = 0;
    int pid = 0;
    if (!GetPrinterVidPid(printer.Port, vid, pid)) {
        ShowMessageBoxOk(QString::fromUtf8(msg::c_szUnsupportedModel));
        return;
    }
    stNetSec sec;
    if (!GetSheetInfo(&sec)) {
        ShowMessageBoxOk(QString::fromUtf8(c_szUnknownOption));
        return;
    }
    if (!CheckIsK9LXPrinter(pid)) {
        ShowMessageBoxOk(QString::fromUtf8(msg::c_szUnsupportedModel));
        return;
    }

    SetNetSecUSB(vid, pid, printer.Port, sec);
}

void NetSecurityForm::SetNetSecUSB(int vid, int pid, const QString &port, stNetSec sec)
{
    unsigned char frame[netsec::c_iFrameCapacity] = {};
    int frameLen = 0;
    const int switchedOff = GenCmd_SetNetSec(sec, frame, &frameLen, sizeof(frame));
    if (switchedOff < 0) {
        ShowMessageBoxOk(QString::fromUtf8(msg::c_szUnknownError));
        return;
    }
    unsigned char answer[netsec::c_iAnswerSize] = {};
    int received = 0;
    const int code = USBSendRecvData(vid, pid, port, frame, frameLen, answer, sizeof(answer), &received);
    const int check = CheckRecData(answer, received);
    ShowMessageBoxOk(netsec::writeResultText(code, check, switchedOff == 1, answer[netsec::c_iResultByteAt]));
}
