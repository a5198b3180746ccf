#include "pages/netform.h"

#include "core/messages.h"
#include "core/models.h"
#include "device/UtilLog.h"
#include "device/dov.h"

#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <cstring>

namespace {

// Source name under which this page logs.
constexpr const char *c_szLogSource = "../netform";

constexpr const char *c_szTitle = "网络配置";
constexpr const char *c_szRowLabels[NetForm::c_iRowCount + 1] = {
    "IP获取方式", "IP地址", "子网掩码", "网关地址", "主DNS服务器", "辅助DNS服务器", "主WINS服务器", "辅助WINS服务器"};
constexpr const char *c_szSourceDhcp = "DHCP";
constexpr const char *c_szSourceStatic = "静态";
constexpr const char *c_szButtonGet = "读取";
constexpr const char *c_szButtonSet = "设置";

constexpr const char *c_szNotNetworkModel = "该机型不支持网络设置！";
constexpr const char *c_szLxInfoFailed = "获取打印机网络信息失败！";
constexpr const char *c_szConnTypeFailed = "获取打印机联网方式失败！";
constexpr const char *c_szGetDataFailed = "获取数据失败，请稍后重试！";
constexpr const char *c_szBadAddress = "不正确的地址格式！";
constexpr const char *c_szSetDone = "设置成功，请等待打印机完成重连！";

constexpr int c_iPageWidth = 400;
constexpr int c_iPageHeight = 300;
constexpr int c_iRowPitch = 30;         // vertical distance between rows
constexpr int c_iOctetPitch = 60;       // horizontal distance between octet edits
constexpr int c_iButtonRowOffset = 270; // read/set buttons below the printer-name label

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

NetForm::NetForm(QWidget *parent) : BaseForm(parent)
{
    resize(c_iPageWidth, c_iPageHeight);
    m_pLabelTitle->setText(utf8(c_szTitle));

    const int x = m_pLabelPrinterName->x();
    const int y = m_pLabelPrinterName->y();
    const int w = m_pLabelPrinterName->width();
    const int h = m_pLabelPrinterName->height();
    const int X = m_pComboBoxDevice->x();

    for (int k = 0; k <= c_iRowCount; ++k) {
        m_pLabelRows[k] = new QLabel(utf8(c_szRowLabels[k]), this);
        m_pLabelRows[k]->resize(w, h);
        m_pLabelRows[k]->move(x, y + c_iRowPitch * (k + 1));
    }

    m_pComboBoxSource = new QComboBox(this);
    m_pComboBoxSource->setObjectName(QStringLiteral("comboBoxSource"));
    m_pComboBoxSource->addItem(utf8(c_szSourceDhcp));
    m_pComboBoxSource->addItem(utf8(c_szSourceStatic));
    m_pComboBoxSource->resize(120, 20);
    m_pComboBoxSource->move(X, y + c_iRowPitch);
    connect(m_pComboBoxSource, SIGNAL(currentIndexChanged(int)), this, SLOT(OnComboBoxSourceChanged(int)));

    for (int row = 0; row < c_iRowCount; ++row) {
        const int rowY = y + c_iRowPitch * (row + 2);
        for (int i = 0; i < c_iOctetCount; ++i) {
            QLineEdit *edit = new QLineEdit(this);
            edit->setObjectName(QStringLiteral("editOctet_%1_%2").arg(row).arg(i));
            edit->setValidator(new QIntValidator(0, 255, edit));
            edit->resize(50, 20);
            edit->move(X + c_iOctetPitch * i, rowY);
            m_pEditOctets[row][i] = edit;
            if (i + 1 < c_iOctetCount) {
                QLabel *dot = new QLabel(QStringLiteral("."), this);
                dot->setAlignment(Qt::AlignHCenter);
                dot->resize(10, 18);
                dot->move(X + 50 + c_iOctetPitch * i, rowY);
            }
        }
    }

    // Read and set buttons as large as the back button, with three equal horizontal gaps.
    const int b = m_pButtonBack->width();
    const int gap = (width() - 2 * b) / 3;
    m_pButtonGet = new QPushButton(utf8(c_szButtonGet), this);
    m_pButtonGet->setObjectName(QStringLiteral("pushButtonGet"));
    m_pButtonGet->resize(m_pButtonBack->size());
    m_pButtonGet->move(gap, y + c_iButtonRowOffset);
    connect(m_pButtonGet, SIGNAL(clicked()), this, SLOT(OnButtonGetClicked()));
    m_pButtonSet = new QPushButton(utf8(c_szButtonSet), this);
    m_pButtonSet->setObjectName(QStringLiteral("pushButtonSet"));
    m_pButtonSet->resize(m_pButtonBack->size());
    m_pButtonSet->move(width() - b - gap, y + c_iButtonRowOffset);
    connect(m_pButtonSet, SIGNAL(clicked()), this, SLOT(OnButtonSetClicked()));

    QWidget *previous = m_pComboBoxDevice;
    auto chain = [&previous](QWidget *next) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    };
    chain(m_pComboBoxSource);
    for (auto &row : m_pEditOctets)
        for (QLineEdit *edit : row)
            chain(edit);
    chain(m_pButtonGet);
    chain(m_pButtonSet);
    chain(m_pButtonBack);

    InitEdit();
}

void NetForm::InitForm()
{
    RefreshDeviceCombobox();
    InitEdit();
}

bool NetForm::isNetworkSupported(const QString &name)
{
    return (zorvex::modelCapFlags(name) & (c_uCapEthernet | c_uCapWifi)) != 0;
}

bool NetForm::CheckIsVELALXPrinter(int pid)
{
    return zorvex::isVelaLxProductId(pid);
}

bool NetForm::CheckIsK9LXPrinter(int pid)
{
    return zorvex::isK9LxProductId(pid);
}

void NetForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
    InitEdit();
}

void NetForm::OnComboBoxSourceChanged(int index)
{
    for (auto &row : m_pEditOctets)
        for (QLineEdit *edit : row)
            edit->setEnabled(index != 0);

    // LX printers take no WINS settings from this page.
    const int printer = m_pComboBoxDevice->currentIndex();
    if (printer < 0 || printer >= m_listPrinterInfo.size())
        return;
    int vid = 0;
    int pid = 0;
    if (!GetPrinterVidPid(m_listPrinterInfo.at(printer).Port, vid, pid) || !IsLxProductId(pid))
        return;
    for (int row = c_iFirstWinsRow; row < c_iRowCount; ++row)
        for (QLineEdit *edit : m_pEditOctets[row])
            edit->setEnabled(false);
}

void NetForm::InitEdit()
{
    for (auto &row : m_pEditOctets)
        for (QLineEdit *edit : row)
            edit->setText(QStringLiteral("0"));
    m_pComboBoxSource->setCurrentIndex(0);
    OnComboBoxSourceChanged(0);
}

bool NetForm::GetIPFromEdit(QString &out, QLineEdit **edits)
{
    QStringList parts;
    for (int i = 0; i < c_iOctetCount; ++i)
        parts << edits[i]->text();
    const QString address = parts.join(QLatin1Char('.'));
    if (!IsIPValid(address))
        return false;
    out = address;
    return true;
}

bool NetForm::SetIPToEdit(QString address, QLineEdit **edits)
{
    if (!IsIPValid(address))
        return false;
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != c_iOctetCount)
        return false;
    for (int i = 0; i < c_iOctetCount; ++i)
        edits[i]->setText(parts.at(i));
    return true;
}

bool NetForm::GetSheetInfo(stIPInfo &info)
{
    info.iConnectMode = m_iConnectMode;
    info.iIPMode = m_pComboBoxSource->currentIndex();
    bool ok = true;
    for (int row = 0; row < c_iRowCount; ++row)
        ok = GetIPFromEdit(*Net::addressField(info, row + 1), m_pEditOctets[row]) && ok;
    return ok;
}

bool NetForm::SetSheetInfo(stIPInfo info)
{
    m_pComboBoxSource->setCurrentIndex(info.iIPMode);
    bool ok = true;
    for (int row = 0; row < c_iRowCount; ++row)
        ok = SetIPToEdit(*Net::addressField(info, row + 1), m_pEditOctets[row]) && ok;
    return ok;
}

void NetForm::showErrorMsg(enLibUSBError code)
{
    ShowMessageBoxOk(utf8(msg::transportErrorText(code)));
}

bool NetForm::CheckPrinterIPStatusUSB(int vid, int pid, QString port, unsigned char *out, int outSize, int *outLen)
{
    QByteArray query = Net::connectionTypeQuery();
    unsigned char answer[Net::c_iRecvBufferSize] = {};
    int received = 0;
    const int ret = USBSendRecvData(vid, pid, port, reinterpret_cast<unsigned char *>(query.data()), query.size(),
                                    answer, sizeof(answer), &received);
    std::memcpy(out, answer, size_t(qMin<int>(outSize, sizeof(answer))));
    *outLen = qMin(received, outSize);
    return ret == USB_OK && received > 7;
}

bool NetForm::ParseRecvData(unsigned char *raw, int rawLen, stIPInfo *info)
{
    return Net::ParseRecvData(raw, rawLen, info);
}

bool NetForm::WriteSendData(stIPInfo info, unsigned char *out, int outSize, int *outLen)
{
    QByteArray message;
    const bool ok = Net::WriteSendData(info, message);
    if (message.size() > outSize)
        return false;
    std::memcpy(out, message.constData(), size_t(message.size()));
    *outLen = message.size();
    return ok;
}

bool NetForm::GetNetWorkCMode_LX(int vid, int pid, QString port, stIPInfo *info)
{
    DOV::CCmd cmd(Net::c_iLxFrameSize);
    const unsigned char *c = Net::c_ucCmdConnectMode;
    cmd.GenerateCmd(c[0], c[1], c[2], c[3]);
    cmd.SetCmdData(Net::c_ucConnectModePayload, sizeof(Net::c_ucConnectModePayload));
    cmd.SetCmdLength();
    cmd.SetCmdCRC();

    DOV::CParse parse(cmd, Net::c_iLxModeRecvSize);
    int received = 0;
    const int ret = USBSendRecvData(vid, pid, port, cmd.m_pBuffer, int(cmd.m_nLength), parse.m_pRecvBuf,
                                    int(parse.m_nSize), &received);
    int mode = 0;
    bool transportFailed = false;
    if (ret != USB_OK) {
        WriteStringLog(c_szLogSource, __LINE__, __FUNCTION__, "Vovevi GetNetWorkCMode send and recv failed, ret = %d",
                       ret);
        transportFailed = true;
    } else if (!parse.CheckResult(size_t(received))) {
        WriteStringLog(c_szLogSource, __LINE__, __FUNCTION__, "Connect mode check result failed.");
    } else {
        unsigned char *data = nullptr;
        size_t len = 0;
        if (!parse.GetData(data, len))
            WriteStringLog(c_szLogSource, __LINE__, __FUNCTION__, "Connect mode prase data fail");
        else
            mode = Net::connectModeFromData(data, int(len));
    }
    info->iConnectMode = mode;
    m_iConnectMode = mode;
    return transportFailed;
}

bool NetForm::CheckPrinterIPStatusUSB_LX(int vid, int pid, QString port, unsigned char *out, int outSize, int *outLen)
{
    DOV::CCmd cmd(Net::c_iLxFrameSize);
    const unsigned char *c = Net::c_ucCmdNetInfo;
    cmd.GenerateCmd(c[0], c[1], c[2], c[3]);
    cmd.SetCmdLength();
    cmd.SetCmdCRC();

    WriteStringLog(c_szLogSource, __LINE__, __FUNCTION__, "Try to send and recv usb data.");
    unsigned char answer[Net::c_iRecvBufferSize] = {};
    int received = 0;
    const int ret =
        USBSendRecvData(vid, pid, port, cmd.m_pBuffer, int(cmd.m_nLength), answer, sizeof(answer), &received);
    if (ret != USB_OK || received <= 7) {
        showErrorMsg(static_cast<enLibUSBError>(ret));
        return false;
    }

    DOV::CParse parse(cmd, Net::c_iRecvBufferSize);
    std::memcpy(parse.m_pRecvBuf, answer, size_t(received));
    if (!parse.CheckResult(size_t(received))) {
        WriteStringLog(c_szLogSource, __LINE__, __FUNCTION__, "CheckResult failed: Invalid response data.");
        return false;
    }
    unsigned char *data = nullptr;
    size_t len = 0;
    if (!parse.GetData(data, len) || len > size_t(outSize)) {
        WriteStringLog(c_szLogSource, __LINE__, __FUNCTION__, "Failed to get data from the response.");
        return false;
    }
    std::memcpy(out, data, len);
    *outLen = int(len);
    return true;
}

bool NetForm::ParseRecvData_NetInfo_LX(unsigned char *data, int len, stIPInfo *info)
{
    return Net::ParseRecvData_NetInfo_LX(data, len, info);
}

bool NetForm::WriteSendData_LX(stIPInfo info, unsigned char *out, int outSize, int *outLen)
{
    const QByteArray frame = Net::settingsFrame_LX(info);
    if (frame.size() > outSize)
        return false;
    std::memcpy(out, frame.constData(), size_t(frame.size()));
    *outLen = frame.size();
    return true;
}

bool NetForm::GetUsbPrinter(stPrinterInfo &printer, int &vid, int &pid)
{
    if (!GetSelectedPrinter(printer))
        return false;
    if (printer.ConnectType != 1) {
        ShowMessageBoxOk(utf8(msg::c_szSelectUsbPrinter));
        return false;
    }
    if (!GetPrinterVidPid(printer.Port, vid, pid)) {
        ShowMessageBoxOk(utf8(msg::c_szUnsupportedModel));
        return false;
    }
    return true;
}

void NetForm::OnButtonGetClicked()
{
    stPrinterInfo printer;
    int vid = 0;
    int pid = 0;
    if (!GetUsbPrinter(printer, vid, pid))
        return;
    if (!isNetworkSupported(printer.Model)) {
        ShowMessageBoxOk(utf8(c_szNotNetworkModel));
        return;
    }
    if (IsLxProductId(pid))
        ReadLX(vid, pid, printer.Port);
    else
        ReadLegacy(vid, pid, printer.Port);
}

void NetForm::ReadLX(int vid, int pid, const QString &port)
{
    unsigned char data[Net::c_iRecvBufferSize] = {};
    int len = 0;
    if (!CheckPrinterIPStatusUSB_LX(vid, pid, port, data, sizeof(data), &len)) {
        ShowMessageBoxOk(utf8(c_szLxInfoFailed));
        return;
    }
    stIPInfo info;
    GetNetWorkCMode_LX(vid, pid, port, &info);
    ParseRecvData_NetInfo_LX(data, len, &info);
    SetSheetInfo(info);
    m_iConnectMode = info.iConnectMode;
}

void NetForm::ReadLegacy(int vid, int pid, const QString &port)
{
    unsigned char status[Net::c_iRecvBufferSize] = {};
    int statusLen = 0;
    if (!CheckPrinterIPStatusUSB(vid, pid, port, status, sizeof(status), &statusLen)) {
        ShowMessageBoxOk(utf8(c_szConnTypeFailed));
        return;
    }
    stIPInfo connection;
    ParseRecvData(status, statusLen, &connection);

    QByteArray query = Net::settingsQuery(connection.iConnectMode);
    unsigned char answer[Net::c_iRecvBufferSize] = {};
    int received = 0;
    const int ret = USBSendRecvData(vid, pid, port, reinterpret_cast<unsigned char *>(query.data()), query.size(),
                                    answer, sizeof(answer), &received);
    if (ret != USB_OK) {
        showErrorMsg(static_cast<enLibUSBError>(ret));
        return;
    }
    stIPInfo settings;
    if (!ParseRecvData(answer, received, &settings)) {
        ShowMessageBoxOk(utf8(c_szGetDataFailed));
        return;
    }
    SetSheetInfo(settings);
    m_iConnectMode = connection.iConnectMode;
}

void NetForm::OnButtonSetClicked()
{
    stPrinterInfo printer;
    int vid = 0;
    int pid = 0;
    if (!GetUsbPrinter(printer, vid, pid))
        return;
    stIPInfo info;
    if (!GetSheetInfo(info)) {
        ShowMessageBoxOk(utf8(c_szBadAddress));
        return;
    }

    unsigned char message[Net::c_iLxFrameSize] = {};
    int len = 0;
    const bool built = IsLxProductId(pid) ? WriteSendData_LX(info, message, sizeof(message), &len)
                                          : WriteSendData(info, message, sizeof(message), &len);
    if (!built)
        return;

    unsigned char answer[Net::c_iRecvBufferSize] = {};
    int received = 0;
    const int ret = USBSendRecvData(vid, pid, printer.Port, message, len, answer, sizeof(answer), &received);
    ShowMessageBoxOk(utf8(ret == USB_OK ? c_szSetDone : msg::transportErrorText(ret)));
}
