/*
 * Scans for wireless networks through a selected printer and joins that printer to the chosen
 * network. The combo box rows follow m_vecWifiList index for index, and OnWifiSelected copies the
 * matching entry into m_stSelected, which the connect button reads. The list remembers the printer
 * that scanned it in m_stScannedBy, and choosing another printer in the device selector clears the
 * list. Every check and flow result that carries a message is shown in a message box.
 */
#include "pages/wificonfform.h"

#include "core/ui/keyboard.h"
#include "core/ui/waitingbox.h"
#include "core/UtilLog.h"
#include "core/language.h"
#include "core/ui/waitingbox.h"
#include "flows/wififlow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPushButton>

// Each log line carries this file's tag and the calling line and function.
#define WIFI_LOG(...) WriteStringLog("../wificonfform", __LINE__, __FUNCTION__, __VA_ARGS__)

namespace {

const char *const c_szTitle = QT_TRANSLATE_NOOP("zorvex", "无线网络连接");
const char *const c_szRefreshHint = QT_TRANSLATE_NOOP("zorvex", "刷新WiFi列表");
const char *const c_szNoNetwork = QT_TRANSLATE_NOOP("zorvex", "未找到WiFi网络");
const char *const c_szSearching = QT_TRANSLATE_NOOP("zorvex", "搜索WIFI中  ......");
const char *const c_szConnecting = QT_TRANSLATE_NOOP("zorvex", "连接WIFI中  ......");

constexpr int c_iPasswordMaxLength = 32; // characters the password edit accepts
constexpr int c_iListPadding = 30;       // pixels beside the widest row of the open network list (margins, bar)

// Two printer entries count as the same printer when these four fields match, whatever their other
// fields hold.
bool samePrinter(const stPrinterInfo &a, const stPrinterInfo &b)
{
    return a.Name == b.Name && a.Model == b.Model && a.ConnectType == b.ConnectType && a.Port == b.Port;
}

} // namespace

WifiConfForm::WifiConfForm(QWidget *parent) : BaseForm(parent)
{
    setObjectName(QStringLiteral("WifiConfForm"));
    resize(400, 300);
    m_pLabelTitle->setText(zorvex::text(c_szTitle));

    const int x = m_pLabelPrinterName->x();
    const int y = m_pLabelPrinterName->y();
    const int w = m_pLabelPrinterName->width();
    const int h = m_pLabelPrinterName->height();
    const int editX = m_pComboBoxDevice->x();
    const int editW = m_pComboBoxDevice->width();
    const int b = m_pButtonBack->width();
    const int bh = m_pButtonBack->height();
    WIFI_LOG("label_x=%d, label_y=%d, label_width=%d, label_height=%d, edit_x=%d", x, y, w, h, editX);

    m_pLabelWifi = new QLabel(tr("网络"), this);
    m_pLabelWifi->resize(w, h);
    m_pLabelWifi->move(x, y + 40);

    m_pComboBoxWifi = new QComboBox(this);
    m_pComboBoxWifi->setObjectName(QStringLiteral("comboBoxWifi"));
    zorvex::nameByLabel(m_pLabelWifi, m_pComboBoxWifi);
    // The box is narrowed by half the back button's width to leave room for the refresh button (b
    // / 2 + 10 wide, at x = 370 - b / 2); with b = 80 the box is 170 wide and the button 50 wide
    // at x 330.
    m_pComboBoxWifi->resize(210 - b / 2, bh);
    m_pComboBoxWifi->move(editX, y + 40);
    m_pComboBoxWifi->addItem(zorvex::text(c_szRefreshHint));
    // UniqueConnection lets UpdateWifiComboBox repeat this connect without doubling the slot
    // calls.
    connect(m_pComboBoxWifi, SIGNAL(currentIndexChanged(int)), this, SLOT(OnWifiSelected(int)), Qt::UniqueConnection);

    m_pButtonGet = new QPushButton(tr("刷新"), this);
    m_pButtonGet->setObjectName(QStringLiteral("buttonGet"));
    m_pButtonGet->resize(b / 2 + 10, bh);
    m_pButtonGet->move(370 - b / 2, y + 40);
    connect(m_pButtonGet, SIGNAL(clicked()), this, SLOT(OnButtonGetClicked()));

    m_pLabelPassword = new QLabel(tr("密码"), this);
    m_pLabelPassword->setObjectName(QStringLiteral("labelPassword"));
    m_pLabelPassword->resize(w, h);
    m_pLabelPassword->move(x, y + 80);

    m_pLineEditPassword = new QLineEdit(this);
    m_pLineEditPassword->setObjectName(QStringLiteral("lineEditPassword"));
    m_pLineEditPassword->resize(editW, bh);
    m_pLineEditPassword->move(editX, y + 80);
    m_pLineEditPassword->setMaxLength(c_iPasswordMaxLength);
    m_pLineEditPassword->setEchoMode(QLineEdit::Password);
    zorvex::nameByLabel(m_pLabelPassword, m_pLineEditPassword);

    m_pButtonSet = new QPushButton(tr("连接"), this);
    m_pButtonSet->setObjectName(QStringLiteral("buttonSet"));
    m_pButtonSet->resize(b, bh);
    // Centred across the form's width.
    m_pButtonSet->move((width() - b) / 2, y + 120);
    connect(m_pButtonSet, SIGNAL(clicked()), this, SLOT(OnButtonSetClicked()));
    // 连接 is the page's default action: Enter in the password field joins.
    m_pButtonSet->setDefault(true);
    connect(m_pLineEditPassword, &QLineEdit::returnPressed, m_pButtonSet, &QPushButton::click);

    zorvex::setTabChain(
        {m_pComboBoxDevice, m_pComboBoxWifi, m_pButtonGet, m_pLineEditPassword, m_pButtonSet, m_pButtonBack});
    zorvex::pressOnEnter(this);
}

void WifiConfForm::InitForm()
{
    RefreshDeviceCombobox();
    // Selects the first row: the refresh hint, or the strongest network when a scan already filled
    // the list.
    m_pComboBoxWifi->setCurrentIndex(0);
}

void WifiConfForm::OnComboBoxDeviceChanged(int index)
{
    // While the selector is refilled the index passes through -1; only a real choice counts.
    if (index < 0 || index >= m_listPrinterInfo.size())
        return;
    // After ClearNetworks the remembered printer is a default entry, so the printer chosen next is
    // compared against it.
    if (!samePrinter(m_listPrinterInfo.at(index), m_stScannedBy))
        ClearNetworks();
}

void WifiConfForm::ClearNetworks()
{
    // Empties the list, the selection and the remembered printer, and puts back the single refresh
    // hint row.
    m_vecWifiList.clear();
    m_stSelected = WifiInfo();
    m_stScannedBy = stPrinterInfo();
    m_pComboBoxWifi->clear();
    m_pComboBoxWifi->addItem(zorvex::text(c_szRefreshHint));
    m_pLineEditPassword->clear();
    m_pLabelPassword->show();
    m_pLineEditPassword->show();
}

void WifiConfForm::OnButtonGetClicked()
{
    stPrinterInfo info;
    if (!GetSelectedPrinter(info))
        return;
    // The printer is checked on the GUI thread before any waiting box opens; a refusal ends here.
    const flow::Outcome checked = flow::checkWifiPrinter(info);
    if (!checked.ok()) {
        ShowMessageBoxOk(checked.message);
        return;
    }
    const std::optional<flow::WifiScanResult> result = RunFlow<flow::WifiScanResult>(
        this, zorvex::text(c_szSearching), [info](auto progress) { return flow::wifiScan(info, progress); });
    // No result from the flow: nothing changes and no message is shown.
    if (!result)
        return;
    // A failed scan leaves the list as it was.
    if (result->listed) {
        m_vecWifiList = result->networks;
        m_stScannedBy = info;
        UpdateWifiComboBox();
    }
    // A message is shown even after a successful listing, whenever the outcome carries one.
    if (!result->outcome.message.isEmpty())
        ShowMessageBoxOk(result->outcome.message);
}

void WifiConfForm::UpdateWifiComboBox()
{
    // Clearing emits currentIndexChanged(-1), which OnWifiSelected ignores.
    m_pComboBoxWifi->clear();
    if (m_vecWifiList.isEmpty()) {
        m_pComboBoxWifi->addItem(zorvex::text(c_szNoNetwork));
        return;
    }
    // Sorting happens in place before the rows are added, so a row's index is also its index in
    // m_vecWifiList.
    wifi::sortBySignal(m_vecWifiList);
    // Adding the first item selects it, so the strongest network becomes the selection. Each row tells the
    // signal and the security beside the name; the name alone is the item's data.
    int widest = 0;
    for (const WifiInfo &info : qAsConst(m_vecWifiList)) {
        const QString label = wifi::listLabel(info);
        m_pComboBoxWifi->addItem(label, wifi::displayName(info.ssid));
        widest = qMax(widest, m_pComboBoxWifi->fontMetrics().horizontalAdvance(label));
    }
    // The open list may be wider than the box, so that no row is cut.
    m_pComboBoxWifi->view()->setMinimumWidth(widest + c_iListPadding);
    connect(m_pComboBoxWifi, SIGNAL(currentIndexChanged(int)), this, SLOT(OnWifiSelected(int)), Qt::UniqueConnection);
}

void WifiConfForm::OnWifiSelected(int index)
{
    // Also filters out the hint row when the list is empty: index 0 is then not below the list
    // size.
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

void WifiConfForm::OnButtonSetClicked()
{
    stPrinterInfo info;
    if (!GetSelectedPrinter(info))
        return;
    // The network and password are copied so that the worker's lambda captures values, not widgets
    // or members.
    const WifiInfo network = m_stSelected;
    // An open network's password field is hidden: whatever it still holds is not the user's input.
    const QString password = network.encrypted ? m_pLineEditPassword->text() : QString();
    flow::Outcome checked = flow::checkWifiPrinter(info);
    if (checked.ok())
        checked = flow::checkWifiJoin(network, password);
    if (!checked.ok()) {
        ShowMessageBoxOk(checked.message);
        return;
    }
    const std::optional<flow::WifiJoinResult> result =
        RunFlow<flow::WifiJoinResult>(this, zorvex::text(c_szConnecting), [info, network, password](auto progress) {
            return flow::wifiJoin(info, network, password, progress);
        });
    if (result && !result->outcome.message.isEmpty())
        ShowMessageBoxOk(result->outcome.message);
}
