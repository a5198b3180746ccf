#include "pages/wificonfform.h"

#include "core/clock.h"
#include "core/messages.h"
#include "device/UtilLibusb.h"
#include "device/UtilLog.h"
#include "device/dov.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <vector>

#define WIFI_LOG(...) WriteStringLog("../wificonfform", __LINE__, __FUNCTION__, __VA_ARGS__)

namespace {

const char *const c_szTitle = "无线网络连接";
const char *const c_szWaitTitle = "请稍候";
const char *const c_szRefreshHint = "刷新WiFi列表";
const char *const c_szNoNetwork = "未找到WiFi网络";
const char *const c_szWifiUnsupported = "该机型不支持WIFI！";
const char *const c_szOnEthernet = "打印机已连接以太网！";
const char *const c_szSearching = "搜索WIFI中  ......";
const char *const c_szScanFailed = "获取wifi列表失败，请重试!(错误码: %1)";
const char *const c_szSelectNetwork = "请先选择一个WiFi网络";
const char *const c_szEnterPassword = "请输入WiFi密码";
const char *const c_szConnecting = "连接WIFI中  ......";
const char *const c_szConnected = "无线网络连接成功!";
const char *const c_szConnectFailed = "无线网络连接失败，请检查后重新连接!";
const char *const c_szSendFailed = "发送WIFI信息失败，请重试!(错误码: %1)";

constexpr int c_iUsbConnect = 1;         // stPrinterInfo::ConnectType of a USB printer
constexpr int c_iPasswordMaxLength = 32; // characters the password edit accepts
constexpr int c_iWaitingPaintMs = 50;    // the waiting box gets this long to paint before the page blocks

constexpr int c_iScanDelayMs = 1000;       // before a scan, and between the LX scan state queries
constexpr int c_iScanStateAttempts = 20;   // LX scan state queries before giving up
constexpr int c_iDovSmallBuffer = 256;     // frame and answer buffers of the short DOV exchanges
constexpr int c_iDovLargeBuffer = 512;     // frame and answer buffers of the Ethernet test and configuration
constexpr int c_iMinScanAnswer = 8;        // a usable scan answer has at least this many bytes
constexpr int c_iMinConfigAnswer = 9;      // a usable answer to the legacy configuration
constexpr int c_iLxPollAttempts = 15;      // LX connection status queries
constexpr int c_iLxPollDelayMs = 1000;     // before each LX connection status query
constexpr int c_iLegacySettleMs = 4000;    // after the legacy configuration, before the first status query
constexpr int c_iLegacyPollAttempts = 50;  // legacy connection status queries
constexpr int c_iLegacyPollDelayMs = 1000; // after each legacy status query that does not report success

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// One DOV request with its answer buffer.
struct DovExchange
{
    DOV::CCmd cmd;
    int ret = 0;
    int received = 0;

    DovExchange(const unsigned char (&command)[4], size_t capacity, const unsigned char *payload = nullptr,
                size_t payloadLen = 0)
        : cmd(capacity)
    {
        cmd.GenerateCmd(command[0], command[1], command[2], command[3]);
        if (payload && payloadLen)
            cmd.SetCmdData(payload, payloadLen);
        cmd.SetCmdLength();
        cmd.SetCmdCRC();
    }
};

} // namespace

WifiConfForm::WifiConfForm(QWidget *parent) : BaseForm(parent)
{
    setObjectName(QStringLiteral("WifiConfForm"));
    resize(400, 300);
    m_pLabelTitle->setText(text(c_szTitle));

    const int x = m_pLabelPrinterName->x();
    const int y = m_pLabelPrinterName->y();
    const int w = m_pLabelPrinterName->width();
    const int h = m_pLabelPrinterName->height();
    const int editX = m_pComboBoxDevice->x();
    const int editW = m_pComboBoxDevice->width();
    const int b = m_pButtonBack->width();
    const int bh = m_pButtonBack->height();
    WIFI_LOG("label_x=%d, label_y=%d, label_width=%d, label_height=%d, edit_x=%d", x, y, w, h, editX);

    m_pLabelWifi = new QLabel(QStringLiteral("网络"), this);
    m_pLabelWifi->resize(w, h);
    m_pLabelWifi->move(x, y + 40);

    m_pComboBoxWifi = new QComboBox(this);
    m_pComboBoxWifi->setObjectName(QStringLiteral("comboBoxWifi"));
    m_pComboBoxWifi->resize(210 - b / 2, bh);
    m_pComboBoxWifi->move(editX, y + 40);
    m_pComboBoxWifi->addItem(text(c_szRefreshHint));
    m_pComboBoxWifi->setEditable(true);
    m_pComboBoxWifi->lineEdit()->setReadOnly(true);
    m_pComboBoxWifi->lineEdit()->setStyleSheet(QStringLiteral("color: gray;"));
    connect(m_pComboBoxWifi, SIGNAL(currentIndexChanged(int)), this, SLOT(OnWifiSelected(int)), Qt::UniqueConnection);

    m_pButtonGet = new QPushButton(QStringLiteral("刷新"), this);
    m_pButtonGet->setObjectName(QStringLiteral("buttonGet"));
    m_pButtonGet->resize(b / 2 + 10, bh);
    m_pButtonGet->move(370 - b / 2, y + 40);
    connect(m_pButtonGet, SIGNAL(clicked()), this, SLOT(OnButtonGetClicked()));

    m_pLabelPassword = new QLabel(QStringLiteral("密码"), this);
    m_pLabelPassword->setObjectName(QStringLiteral("labelPassword"));
    m_pLabelPassword->resize(w, h);
    m_pLabelPassword->move(x, y + 80);

    m_pLineEditPassword = new QLineEdit(this);
    m_pLineEditPassword->setObjectName(QStringLiteral("lineEditPassword"));
    m_pLineEditPassword->resize(editW, bh);
    m_pLineEditPassword->move(editX, y + 80);
    m_pLineEditPassword->setMaxLength(c_iPasswordMaxLength);
    m_pLineEditPassword->setEchoMode(QLineEdit::Password);

    m_pButtonSet = new QPushButton(QStringLiteral("连接"), this);
    m_pButtonSet->setObjectName(QStringLiteral("buttonSet"));
    m_pButtonSet->resize(b, bh);
    m_pButtonSet->move((width() - b) / 2, y + 120);
    connect(m_pButtonSet, SIGNAL(clicked()), this, SLOT(OnButtonSetClicked()));
}

void WifiConfForm::InitForm()
{
    RefreshDeviceCombobox();
    m_pComboBoxWifi->setCurrentIndex(0);
}

void WifiConfForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
}

void WifiConfForm::ShowWaitingBox(QString const &message)
{
    if (!m_pWaitingBox) {
        m_pWaitingBox = new QMessageBox(this);
        m_pWaitingBox->setWindowTitle(tr(c_szWaitTitle));
        m_pWaitingBox->setStandardButtons(QMessageBox::NoButton);
        m_pWaitingBox->setIcon(QMessageBox::Information);
        m_pWaitingBox->setModal(false);
    }
    m_pWaitingBox->setText(message);
    m_pWaitingBox->adjustSize();

    QElapsedTimer painted;
    painted.start();
    if (m_pWaitingBox->isVisible()) {
        m_pWaitingBox->repaint();
        QCoreApplication::processEvents();
    } else {
        m_pWaitingBox->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Clicks are kept back while the box paints, so a second press cannot start a flow inside this one.
    while (painted.elapsed() < c_iWaitingPaintMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WifiConfForm::CloseWaitingBox()
{
    if (!m_pWaitingBox) {
        WIFI_LOG("CloseWaitingBox called but m_pWaitingBox is nullptr");
        return;
    }
    m_pWaitingBox->hide();
    m_pWaitingBox->deleteLater();
    m_pWaitingBox = nullptr;
}

bool WifiConfForm::CheckPrinter(stPrinterInfo &info, int &vid, int &pid)
{
    if (!GetSelectedPrinter(info))
        return false;
    if (info.ConnectType != c_iUsbConnect) {
        ShowMessageBoxOk(text(msg::c_szSelectUsbPrinter));
        return false;
    }
    if (!GetPrinterVidPid(info.Port, vid, pid)) {
        ShowMessageBoxOk(text(msg::c_szUnsupportedModel));
        return false;
    }
    return true;
}

void WifiConfForm::OnButtonGetClicked()
{
    stPrinterInfo info;
    int vid = 0;
    int pid = 0;
    if (!CheckPrinter(info, vid, pid))
        return;
    if (!IsWifiSupported(info.Model)) {
        ShowMessageBoxOk(text(c_szWifiUnsupported));
        return;
    }

    const bool lx = IsLXPrinter(info.Model);
    unsigned char ethernetPayload[wifi::c_iEthernetPayloadSize] = {wifi::c_ucIfaceEthernet};
    const bool onEthernet =
        lx ? GetNetConnectStatus_LX(vid, pid, info.Port, ethernetPayload) : GetNetConnectStatus(vid, pid, info.Port);
    if (onEthernet) {
        ShowMessageBoxOk(text(c_szOnEthernet));
        return;
    }

    std::vector<unsigned char> answer(wifi::c_iScanBufferSize, 0);
    int len = 0;
    ShowWaitingBox(text(c_szSearching));
    zorvex::sleepMs(c_iScanDelayMs);
    const bool ok = lx ? get_WifiInfo_USB_LX(vid, pid, info.Port, answer.data(), int(answer.size()), &len)
                       : get_WifiInfo_USB(vid, pid, info.Port, answer.data(), int(answer.size()), &len);
    CloseWaitingBox();
    if (!ok)
        return;
    if (lx)
        ParseRecvWifiBuf_LX(answer.data(), len);
    else
        ParseRecvWifiBuf(answer.data(), len);
}

bool WifiConfForm::GetNetConnectStatus(int vid, int pid, QString port)
{
    WIFI_LOG("Send check NET connected status cmd");
    unsigned char request[sizeof(wifi::c_szConnectTypeQuery)];
    std::memcpy(request, wifi::c_szConnectTypeQuery, sizeof(request));
    unsigned char answer[wifi::c_iAnswerBufferSize] = {};
    int received = 0;
    const int hr =
        USBSendRecvData(vid, pid, port, request, int(sizeof(request)), answer, int(sizeof(answer)), &received);
    if (wifi::isEthernetAnswer(answer, std::min(received, int(sizeof(answer)))))
        return true;
    WIFI_LOG("Finished to check NET status, hr= %d\n", hr);
    return false;
}

bool WifiConfForm::GetNetConnectStatus_LX(int vid, int pid, QString port, unsigned char const *payload)
{
    DovExchange ex(wifi::c_szDovNetStatus, c_iDovLargeBuffer, payload, wifi::c_iEthernetPayloadSize);
    DOV::CParse parse(ex.cmd, c_iDovLargeBuffer);
    ex.ret = USBSendRecvData(vid, pid, port, ex.cmd.m_pBuffer, int(ex.cmd.m_nLength), parse.m_pRecvBuf,
                             int(parse.m_nSize), &ex.received);
    if (ex.ret != USB_OK) {
        WIFI_LOG("Vovevi GetNetWorkCMode send and recv failed, ret = %d", ex.ret);
        return false;
    }
    if (!parse.CheckResult(size_t(ex.received))) {
        WIFI_LOG("Connect mode check result failed.");
        return false;
    }
    unsigned char *data = nullptr;
    size_t len = 0;
    if (!parse.GetData(data, len)) {
        WIFI_LOG("Connect mode prase data fail");
        return false;
    }
    if (!wifi::isLxEthernetLinked(data, len))
        return false;
    WIFI_LOG("Printer ethernet is connected!");
    return true;
}

bool WifiConfForm::get_WifiInfo_USB(int vid, int pid, QString port, unsigned char *out, int outSize, int *outLen)
{
    WIFI_LOG("Send search wifi cmd");
    unsigned char request[sizeof(wifi::c_szScanRequest)];
    std::memcpy(request, wifi::c_szScanRequest, sizeof(request));
    int received = 0;
    const int hr = USBSendRecvData(vid, pid, port, request, int(sizeof(request)), out, outSize, &received);
    if (hr != USB_OK || received < c_iMinScanAnswer) {
        WIFI_LOG("Failed to get WIFI info, hr= %d\n", hr);
        ShowMessageBoxOk(text(c_szScanFailed).arg(hr));
        return false;
    }
    WIFI_LOG("Succed to get WIFI info\n");
    *outLen = std::min(received, outSize);
    return true;
}

bool WifiConfForm::get_WifiInfo_USB_LX(int vid, int pid, QString port, unsigned char *out, int outSize, int *outLen)
{
    WIFI_LOG("start scan wifi");
    {
        DovExchange start(wifi::c_szDovScanStart, c_iDovSmallBuffer);
        DOV::CParse parse(start.cmd, c_iDovSmallBuffer);
        start.ret = USBSendRecvData(vid, pid, port, start.cmd.m_pBuffer, int(start.cmd.m_nLength), parse.m_pRecvBuf,
                                    int(parse.m_nSize), &start.received);
        WIFI_LOG("start wifi ret:%d", start.ret);
        if (start.ret != USB_OK) {
            WIFI_LOG("Failed to get WIFI info, ret= %d\n", start.ret);
            ShowMessageBoxOk(text(c_szScanFailed).arg(start.ret));
            return false;
        }
    }

    bool finished = false;
    for (int i = 0; i < c_iScanStateAttempts && !finished; ++i) {
        zorvex::sleepMs(c_iScanDelayMs);
        WIFI_LOG("scan wifi progress[%d]", i);
        DovExchange state(wifi::c_szDovScanState, c_iDovSmallBuffer);
        DOV::CParse parse(state.cmd, c_iDovSmallBuffer);
        state.ret = USBSendRecvData(vid, pid, port, state.cmd.m_pBuffer, int(state.cmd.m_nLength), parse.m_pRecvBuf,
                                    int(parse.m_nSize), &state.received);
        WIFI_LOG("scan wifi progress[%d] ret:%d", i, state.ret);
        unsigned char *data = nullptr;
        size_t len = 0;
        if (state.ret == USB_OK && parse.CheckResult(size_t(state.received)) && parse.GetData(data, len)) {
            WIFI_LOG("wifi scan state: %d", data[0]);
            finished = data[0] == wifi::c_ucScanFinished;
        }
    }
    if (!finished)
        return false;

    WIFI_LOG("scan wifi finish");
    WIFI_LOG("get wifi data");
    DovExchange fetch(wifi::c_szDovScanResult, c_iDovSmallBuffer);
    DOV::CParse parse(fetch.cmd, wifi::c_iScanBufferSize);
    fetch.ret = USBSendRecvData_LXWIFI(vid, pid, port, fetch.cmd.m_pBuffer, int(fetch.cmd.m_nLength), parse.m_pRecvBuf,
                                       int(parse.m_nSize), &fetch.received);
    WIFI_LOG("ret:%d, recv:%d", fetch.ret, fetch.received);
    if (fetch.ret != USB_OK || fetch.received < c_iMinScanAnswer) {
        WIFI_LOG("Failed to get WIFI info, hr= %d\n", fetch.ret);
        ShowMessageBoxOk(text(c_szScanFailed).arg(fetch.ret));
        return false;
    }
    if (!parse.CheckResult(size_t(fetch.received))) {
        WIFI_LOG("CheckResult failed: Invalid response data.");
        return false;
    }
    unsigned char *data = nullptr;
    size_t len = 0;
    if (!parse.GetData(data, len)) {
        WIFI_LOG("Failed to get data from the response.");
        return false;
    }
    const size_t copied = std::min(len, size_t(std::max(outSize, 0)));
    std::memcpy(out, data, copied);
    *outLen = int(copied);
    return true;
}

bool WifiConfForm::FormatWifiBuf(unsigned char *buf, int count)
{
    return wifi::FormatWifiBuf(buf, count);
}

void WifiConfForm::ParseRecvWifiBuf(unsigned char *buf, int len)
{
    m_vecWifiList.clear();
    m_pComboBoxWifi->clear();
    if (!FormatWifiBuf(buf, len)) {
        WIFI_LOG("FormatWifiBuf failed");
        return;
    }
    // Only text up to the last line feed is read; without any line feed nothing is listed.
    if (!std::memchr(buf, '\n', size_t(len)))
        return;
    m_vecWifiList = wifi::parseLegacyListing(buf, len);
    UpdateWifiComboBox();
}

void WifiConfForm::ParseRecvWifiBuf_LX(unsigned char *buf, int len)
{
    if (!buf || len <= 0)
        return;
    m_vecWifiList.clear();
    m_pComboBoxWifi->clear();
    const QVector<WifiInfo> list = wifi::parseLxRecords(buf, len);
    if (list.isEmpty())
        return;
    m_vecWifiList = list;
    UpdateWifiComboBox();
}

void WifiConfForm::UpdateWifiComboBox()
{
    m_pComboBoxWifi->clear();
    if (m_vecWifiList.isEmpty()) {
        m_pComboBoxWifi->addItem(text(c_szNoNetwork));
        return;
    }
    wifi::sortBySignal(m_vecWifiList);
    // Adding the first item selects it, so the strongest network becomes the selection.
    for (const WifiInfo &info : qAsConst(m_vecWifiList))
        m_pComboBoxWifi->addItem(QString::fromUtf8(info.ssid));
    connect(m_pComboBoxWifi, SIGNAL(currentIndexChanged(int)), this, SLOT(OnWifiSelected(int)), Qt::UniqueConnection);
}

void WifiConfForm::OnWifiSelected(int index)
{
    if (index < 0 || index >= m_vecWifiList.size())
        return;
    m_stSelected = m_vecWifiList.at(index);
    if (m_stSelected.encrypted) {
        m_pLineEditPassword->clear();
        m_pLabelPassword->show();
        m_pLineEditPassword->show();
        m_pLineEditPassword->setFocus();
    } else {
        m_pLabelPassword->hide();
        m_pLineEditPassword->hide();
    }
}

unsigned WifiConfForm::GetWiFiParam(QString const &ssid, QString const &password, bool encrypted,
                                    QString const &encryption, unsigned char *out, int outSize)
{
    if (!out || ssid.isEmpty() || password.isEmpty() || encryption.isEmpty())
        return 0;
    const QByteArray message = wifi::buildLegacyConfig(ssid.toUtf8(), password.toUtf8(),
                                                       wifi::legacySecurityValue(encryption.toUtf8(), encrypted));
    if (message.isEmpty() || message.size() > outSize)
        return 0;
    std::memcpy(out, message.constData(), size_t(message.size()));
    return unsigned(message.size());
}

bool WifiConfForm::GetWiFiParam_LX(QString const &ssid, QString const &password, QString encryption, DOV::CCmd &cmd)
{
    const QByteArray payload =
        wifi::buildLxConfigPayload(ssid.toUtf8(), password.toUtf8(), wifi::lxSecurityByte(encryption));
    if (payload.isEmpty() || DOV::c_nHeaderSize + size_t(payload.size()) > cmd.m_nCapacity)
        return false;
    const unsigned char *c = wifi::c_szDovSetWifi;
    if (!cmd.GenerateCmd(c[0], c[1], c[2], c[3]))
        return false;
    cmd.SetCmdData(reinterpret_cast<const unsigned char *>(payload.constData()), size_t(payload.size()));
    cmd.SetCmdLength();
    cmd.SetCmdCRC();
    return true;
}

int WifiConfForm::set_WifiInfo_USB(int vid, int pid, QString port, unsigned char *message, int length,
                                   unsigned char *answer, int answerSize, int *answerLen)
{
    WIFI_LOG("Send set wifi config cmd");
    const int hr = USBSendRecvData_3s(vid, pid, port, message, length, answer, answerSize, answerLen);
    WIFI_LOG("Finished to set WIFI info, hr= %d\n", hr);
    return hr;
}

int WifiConfForm::Check_WifiConnectStatus(int vid, int pid, QString port, unsigned char *answer, int answerSize,
                                          int *answerLen)
{
    WIFI_LOG("Send check wifi connected status cmd");
    unsigned char request[sizeof(wifi::c_szStatusQuery)];
    std::memcpy(request, wifi::c_szStatusQuery, sizeof(request));
    const int hr = USBSendRecvData_3s(vid, pid, port, request, int(sizeof(request)), answer, answerSize, answerLen);
    WIFI_LOG("Finished to check WIFI status, hr= %d\n", hr);
    return hr;
}

void WifiConfForm::OnButtonSetClicked()
{
    stPrinterInfo info;
    int vid = 0;
    int pid = 0;
    if (!CheckPrinter(info, vid, pid))
        return;
    if (m_stSelected.ssid.isEmpty()) {
        ShowMessageBoxOk(text(c_szSelectNetwork));
        return;
    }
    if (m_stSelected.encrypted && m_pLineEditPassword->text().isEmpty()) {
        ShowMessageBoxOk(text(c_szEnterPassword));
        return;
    }

    WIFI_LOG("Connecting to WiFi: SSID=%s, Encryption=%s", m_stSelected.ssid.constData(),
             m_stSelected.encryption.constData());
    ShowWaitingBox(text(c_szConnecting));
    if (IsLXPrinter(info.Model))
        ConnectLX(vid, pid, info.Port);
    else
        ConnectLegacy(vid, pid, info.Port);
}

void WifiConfForm::ConnectLX(int vid, int pid, const QString &port)
{
    DOV::CCmd cmd(c_iDovLargeBuffer);
    if (!GetWiFiParam_LX(QString::fromUtf8(m_stSelected.ssid), m_pLineEditPassword->text(),
                         QString::fromUtf8(m_stSelected.encryption), cmd)) {
        WIFI_LOG("Failed to build WiFi config data");
        CloseWaitingBox();
        return;
    }
    DOV::CParse parse(cmd, c_iDovLargeBuffer);
    int received = 0;
    const int ret = USBSendRecvData(vid, pid, port, cmd.m_pBuffer, int(cmd.m_nLength), parse.m_pRecvBuf,
                                    int(parse.m_nSize), &received);
    // An answer that is missing or fails its check means the printer did not take the parameters.
    if (ret != USB_OK || !parse.CheckResult(size_t(received))) {
        CloseWaitingBox();
        ShowMessageBoxOk(text(c_szConnectFailed));
        return;
    }

    const unsigned char wifiPayload[] = {wifi::c_ucIfaceWifi};
    for (int i = 0; i < c_iLxPollAttempts; ++i) {
        zorvex::sleepMs(c_iLxPollDelayMs);
        WIFI_LOG("check connect progress[%d]", i);
        DovExchange poll(wifi::c_szDovNetStatus, c_iDovSmallBuffer, wifiPayload, sizeof(wifiPayload));
        DOV::CParse answer(poll.cmd, c_iDovSmallBuffer);
        poll.ret = USBSendRecvData(vid, pid, port, poll.cmd.m_pBuffer, int(poll.cmd.m_nLength), answer.m_pRecvBuf,
                                   int(answer.m_nSize), &poll.received);
        WIFI_LOG("check connect progress[%d] ret:%d", i, poll.ret);
        unsigned char *data = nullptr;
        size_t len = 0;
        if (poll.ret != USB_OK || !answer.CheckResult(size_t(poll.received)) || !answer.GetData(data, len) || len <= 2)
            continue;
        WIFI_LOG("wifi scan state: %d, error: %d", data[1], data[2]);
        if (data[1] == wifi::c_ucStateConnecting) {
            WIFI_LOG("connecting...");
            continue;
        }
        if (data[1] == wifi::c_ucStateConnected) {
            WIFI_LOG("connect success");
            CloseWaitingBox();
            ShowMessageBoxOk(text(c_szConnected));
        } else {
            WIFI_LOG("connect error");
            CloseWaitingBox();
            ShowMessageBoxOk(text(c_szConnectFailed));
        }
        return;
    }
    CloseWaitingBox();
    ShowMessageBoxOk(text(c_szConnectFailed));
}

void WifiConfForm::ConnectLegacy(int vid, int pid, const QString &port)
{
    unsigned char message[wifi::c_iConfigMaxSize] = {};
    const unsigned length =
        GetWiFiParam(QString::fromUtf8(m_stSelected.ssid), m_pLineEditPassword->text(), m_stSelected.encrypted,
                     QString::fromUtf8(m_stSelected.encryption), message, int(sizeof(message)));
    if (length == 0) {
        WIFI_LOG("Failed to build WiFi config data");
        CloseWaitingBox();
        return;
    }

    unsigned char answer[wifi::c_iAnswerBufferSize] = {};
    int received = 0;
    const int hr = set_WifiInfo_USB(vid, pid, port, message, int(length), answer, int(sizeof(answer)), &received);
    if (hr != USB_OK || received < c_iMinConfigAnswer) {
        CloseWaitingBox();
        ShowMessageBoxOk(text(c_szSendFailed).arg(hr));
        return;
    }
    // An answer that is not a printer message: the printer did not take the parameters.
    if (answer[0] != wifi::c_ucLegacyMark || answer[1] != 0x00) {
        WIFI_LOG("Unexpected answer to WiFi config: %02x %02x", answer[0], answer[1]);
        CloseWaitingBox();
        ShowMessageBoxOk(text(c_szConnectFailed));
        return;
    }

    WIFI_LOG("WiFi config sent successfully");
    std::memset(answer, 0, sizeof(answer));
    zorvex::sleepMs(c_iLegacySettleMs);
    for (int i = 0; i < c_iLegacyPollAttempts; ++i) {
        received = 0;
        Check_WifiConnectStatus(vid, pid, port, answer, int(sizeof(answer)), &received);
        if (wifi::isJoinedAnswer(answer, std::min(received, int(sizeof(answer))))) {
            CloseWaitingBox();
            ShowMessageBoxOk(text(c_szConnected));
            return;
        }
        zorvex::sleepMs(c_iLegacyPollDelayMs);
    }
    CloseWaitingBox();
    ShowMessageBoxOk(text(c_szConnectFailed));
}
