/*
 * Lets the user read a printer's network security protection state into a two-item combo box and
 * write the chosen state back. The constructor places a label, the combo box and the read and
 * write buttons relative to the base page's printer-name label, device combo box and back button.
 * Both buttons run the flows of flows/netsecflow.h through RunFlow behind a waiting text, with an
 * empty optional standing for a page that went away. Combo index -1 stands for an unknown state:
 * it is set on construction, on InitForm, on a device change and after a failed read, and
 * GetSheetInfo refuses it.
 */
#include "pages/netsecurityform.h"

#include "core/language.h"
#include "core/messages.h"
#include "core/models.h"
#include "core/ui/keyboard.h"
#include "core/ui/waitingbox.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstring>

namespace {

const char *const c_szWaitRead = QT_TRANSLATE_NOOP("zorvex", "读取网络安全防护状态中  ......");
const char *const c_szWaitWrite = QT_TRANSLATE_NOOP("zorvex", "设置网络安全防护中  ......");
const char *const c_szNotRead = QT_TRANSLATE_NOOP("zorvex", "未读取");
const char *const c_szReadFirst = QT_TRANSLATE_NOOP("zorvex", "请先读取网络安全防护状态！");

} // namespace

NetSecurityForm::NetSecurityForm(QWidget *parent) : BaseForm(parent)
{
    setObjectName(QStringLiteral("NetSecurityForm"));
    resize(400, 300);
    m_pLabelTitle->setText(tr("网络安全防护"));

    const QPoint namePos = m_pLabelPrinterName->pos();
    const int pageWidth = width();
    const int backWidth = m_pButtonBack->width();

    m_pLabelNetSec = new QLabel(tr("网络安全防护"), this);
    m_pLabelNetSec->resize(m_pLabelPrinterName->size());
    m_pLabelNetSec->move(namePos.x(), namePos.y() + 30);

    m_pComboBoxNetSec = new QComboBox(this);
    m_pComboBoxNetSec->setObjectName(QStringLiteral("comboBoxNetSec"));
    zorvex::nameByLabel(m_pLabelNetSec, m_pComboBoxNetSec);
    m_pComboBoxNetSec->resize(120, 20);
    m_pComboBoxNetSec->move(m_pComboBoxDevice->x(), namePos.y() + 30);
    m_pComboBoxNetSec->addItem(tr("关闭")); // index 0: protection off
    m_pComboBoxNetSec->addItem(tr("开启")); // index 1: protection on
    // Nothing is shown until the printer's state was read: a state shown before would be a guess, and 设置 would
    // send it.
    m_pComboBoxNetSec->setPlaceholderText(zorvex::text(c_szNotRead));
    m_pComboBoxNetSec->setCurrentIndex(-1);

    // The width left beside the two buttons is split into three equal gaps: left of 读取, between
    // the buttons and right of 设置. For example, with the 400-pixel page and an 80-pixel back
    // button, gap is (400 - 160) / 3 = 80, so 读取 sits at x 80 and 设置 at 400 - 80 - 80 = 240.
    const int gap = (pageWidth - 2 * backWidth) / 3;
    m_pButtonGet = new QPushButton(tr("读取"), this);
    m_pButtonGet->setObjectName(QStringLiteral("buttonGet"));
    m_pButtonGet->resize(m_pButtonBack->size());
    m_pButtonGet->move(gap, namePos.y() + 60);
    connect(m_pButtonGet, SIGNAL(clicked()), this, SLOT(OnButtonGetClicked()));

    m_pButtonSet = new QPushButton(tr("设置"), this);
    m_pButtonSet->setObjectName(QStringLiteral("buttonSet"));
    m_pButtonSet->resize(m_pButtonBack->size());
    m_pButtonSet->move(pageWidth - backWidth - gap, namePos.y() + 60);
    connect(m_pButtonSet, SIGNAL(clicked()), this, SLOT(OnButtonSetClicked()));

    zorvex::setTabChain({m_pComboBoxDevice, m_pComboBoxNetSec, m_pButtonGet, m_pButtonSet, m_pButtonBack});
    zorvex::pressOnEnter(this);
}

void NetSecurityForm::InitForm()
{
    RefreshDeviceCombobox();
    m_pComboBoxNetSec->setCurrentIndex(-1);
}

void NetSecurityForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
    // What was read belongs to the printer chosen before.
    m_pComboBoxNetSec->setCurrentIndex(-1);
}

void NetSecurityForm::showErrorMsg(int code)
{
    ShowMessageBoxOk(zorvex::text(msg::transportErrorText(code)));
}

bool NetSecurityForm::ParseRecvData_NetSec(unsigned char *data, int len, stNetSec *sec)
{
    return netsec::parseState(data, len, sec);
}

void NetSecurityForm::SetSheetInfo(stNetSec sec)
{
    // Only the on status selects index 1, and any other status value shows as off.
    m_pComboBoxNetSec->setCurrentIndex(sec.iNetSecStatus == netsec::c_iStatusOn ? 1 : 0);
}

bool NetSecurityForm::GetSheetInfo(stNetSec *sec)
{
    const int index = m_pComboBoxNetSec->currentIndex();
    // The index is accepted only when it equals one of the two status constants, and it is then
    // stored as the status unchanged; the empty index -1 returns false and leaves sec untouched.
    if (index != netsec::c_iStatusOff && index != netsec::c_iStatusOn)
        return false;
    sec->iNetSecStatus = index;
    return true;
}

int NetSecurityForm::GenCmd_SetNetSec(stNetSec sec, unsigned char *out, int *outLen, int size)
{
    const bool on = sec.iNetSecStatus == netsec::c_iStatusOn;
    const QByteArray frame = netsec::buildWriteFrame(on);
    // An empty frame, or one larger than the caller's buffer, copies nothing and reports length 0.
    if (frame.isEmpty() || frame.size() > size) {
        *outLen = 0;
        return -1;
    }
    std::memcpy(out, frame.constData(), static_cast<size_t>(frame.size()));
    *outLen = frame.size();
    // Switching on gives 0 and switching off gives 1.
    return on ? 0 : 1;
}

void NetSecurityForm::OnButtonGetClicked()
{
    stPrinterInfo printer;
    if (!GetSelectedPrinter(printer))
        return;
    const auto result = RunFlow<flow::NetSecReadResult>(this, zorvex::text(c_szWaitRead),
                                                        [printer](auto) { return flow::readNetSecurity(printer); });
    if (!result)
        return; // the page went away meanwhile
    ShowReadResult(*result);
}

void NetSecurityForm::ShowReadResult(const flow::NetSecReadResult &result)
{
    // A failed read empties the combo box instead of keeping the previous state, so a later 设置
    // cannot send a stale state.
    if (result.ok())
        SetSheetInfo(result.sec);
    else
        m_pComboBoxNetSec->setCurrentIndex(-1); // the state is not known now
    // Nothing is shown when the flow leaves its message empty.
    if (!result.outcome.message.isEmpty())
        ShowMessageBoxOk(result.outcome.message);
}

void NetSecurityForm::OnButtonSetClicked()
{
    stPrinterInfo printer;
    if (!GetSelectedPrinter(printer))
        return;
    // Without a state read (the combo box empty) the flow refuses the state after its printer checks and sends
    // nothing; the page then asks for the read.
    stNetSec sec;
    // A -1 here means no state was read, and it is still passed to the flow.
    const int state = GetSheetInfo(&sec) ? sec.iNetSecStatus : -1;
    const auto result = RunFlow<flow::Outcome>(
        this, zorvex::text(c_szWaitWrite), [printer, state](auto) { return flow::writeNetSecurity(printer, state); });
    if (!result)
        return; // the page went away meanwhile
    // The page's own request to read first replaces the flow's message only when nothing was read
    // and the flow refused the state as invalid. A failure in the printer checks, which come
    // first, still shows the flow's message.
    if (state < 0 && result->status == flow::Status::Invalid)
        ShowMessageBoxOk(zorvex::text(c_szReadFirst));
    else
        ShowMessageBoxOk(result->message);
}
