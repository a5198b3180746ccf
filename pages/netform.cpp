/*
 * Reads and writes a printer's network settings: an address-source combo (DHCP or static) and one
 * row of octet edits per address. The read button checks the chosen printer with
 * flow::checkNetworkPrinter, runs flow::readNetwork behind the waiting box and writes the returned
 * stIPInfo into the edits; the set button collects the edits, validates them with
 * flow::checkNetSettings and runs flow::writeNetwork. A connect mode learned from a printer is
 * kept with that printer's port and handed to the next write. The buffer-based methods copy the
 * results of Net functions into caller buffers.
 */
#include "pages/netform.h"

#include "core/language.h"
#include "core/messages.h"
#include "core/models.h"
#include "core/ui/keyboard.h"
#include "core/ui/waitingbox.h"

#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <cstring>

namespace {

constexpr const char *c_szTitle = QT_TRANSLATE_NOOP("zorvex", "网络配置");
// Entry 0 names the source combo; entry k+1 names octet row k, the same 1-based numbering that
// Net::addressField and the flows' row numbers use.
constexpr const char *c_szRowLabels[NetForm::c_iRowCount + 1] = {
    QT_TRANSLATE_NOOP("zorvex", "IP获取方式"),   QT_TRANSLATE_NOOP("zorvex", "IP地址"),
    QT_TRANSLATE_NOOP("zorvex", "子网掩码"),     QT_TRANSLATE_NOOP("zorvex", "网关地址"),
    QT_TRANSLATE_NOOP("zorvex", "主DNS服务器"),  QT_TRANSLATE_NOOP("zorvex", "辅助DNS服务器"),
    QT_TRANSLATE_NOOP("zorvex", "主WINS服务器"), QT_TRANSLATE_NOOP("zorvex", "辅助WINS服务器")};
constexpr const char *c_szSourceDhcp = "DHCP";
constexpr const char *c_szSourceStatic = QT_TRANSLATE_NOOP("zorvex", "静态");
constexpr const char *c_szButtonGet = QT_TRANSLATE_NOOP("zorvex", "读取");
constexpr const char *c_szButtonSet = QT_TRANSLATE_NOOP("zorvex", "设置");

constexpr int c_iPageWidth = 400;
constexpr int c_iPageHeight = 300;
constexpr int c_iRowPitch = 30;         // vertical distance between rows
constexpr int c_iOctetPitch = 60;       // horizontal distance between octet edits
constexpr int c_iButtonRowOffset = 270; // read/set buttons below the printer-name label

// An octet edit takes a decimal number 0-255 and nothing else while typing: a QIntValidator lets a number of
// three digits above its top through as "intermediate", so "999" could be typed and only failed on 设置.
class OctetValidator : public QIntValidator
{
public:
    explicit OctetValidator(QObject *parent) : QIntValidator(0, 255, parent) {}

    // Empty text is Intermediate so an edit can be cleared while typing; a sign, a space or a
    // fourth character is refused outright. Leading zeros pass: "007" reads as 7 and is
    // Acceptable, while "256" is Invalid because it exceeds top(), 255.
    State validate(QString &input, int &pos) const override
    {
        Q_UNUSED(pos);
        if (input.isEmpty())
            return Intermediate;
        if (input.size() > 3)
            return Invalid;
        for (const QChar c : input)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        return input.toInt() <= top() ? Acceptable : Invalid;
    }
};

} // namespace

NetForm::NetForm(QWidget *parent) : BaseForm(parent)
{
    resize(c_iPageWidth, c_iPageHeight);
    m_pLabelTitle->setText(zorvex::text(c_szTitle));

    const int x = m_pLabelPrinterName->x();
    const int y = m_pLabelPrinterName->y();
    const int w = m_pLabelPrinterName->width();
    const int h = m_pLabelPrinterName->height();
    const int X = m_pComboBoxDevice->x();

    // Label k sits at y + 30·(k+1), so the source row is at y+30 and octet row r, labelled by k =
    // r+1, at y + 30·(r+2); the first address row is at y+60.
    for (int k = 0; k <= c_iRowCount; ++k) {
        m_pLabelRows[k] = new QLabel(zorvex::text(c_szRowLabels[k]), this);
        m_pLabelRows[k]->resize(w, h);
        m_pLabelRows[k]->move(x, y + c_iRowPitch * (k + 1));
    }

    m_pComboBoxSource = new QComboBox(this);
    m_pComboBoxSource->setObjectName(QStringLiteral("comboBoxSource"));
    zorvex::nameByLabel(m_pLabelRows[0], m_pComboBoxSource);
    m_pComboBoxSource->addItem(zorvex::text(c_szSourceDhcp));
    m_pComboBoxSource->addItem(zorvex::text(c_szSourceStatic));
    m_pComboBoxSource->resize(120, 20);
    m_pComboBoxSource->move(X, y + c_iRowPitch);
    connect(m_pComboBoxSource, SIGNAL(currentIndexChanged(int)), this, SLOT(OnComboBoxSourceChanged(int)));

    for (int row = 0; row < c_iRowCount; ++row) {
        const int rowY = y + c_iRowPitch * (row + 2);
        for (int i = 0; i < c_iOctetCount; ++i) {
            QLineEdit *edit = new QLineEdit(this);
            edit->setObjectName(QStringLiteral("editOctet_%1_%2").arg(row).arg(i));
            edit->setValidator(new OctetValidator(edit));
            edit->resize(50, 20);
            edit->move(X + c_iOctetPitch * i, rowY);
            m_pEditOctets[row][i] = edit;
            // The row's label names each of its four parts.
            if (i == 0)
                zorvex::nameByLabel(m_pLabelRows[row + 1], edit);
            else
                edit->setAccessibleName(m_pLabelRows[row + 1]->text());
            if (i + 1 < c_iOctetCount) {
                QLabel *dot = new QLabel(QStringLiteral("."), this);
                dot->setAlignment(Qt::AlignHCenter);
                dot->resize(10, 18);
                // Each edit is 50 wide on a 60 pitch, so the 10-wide dot fills the gap exactly:
                // for i = 0 it spans X+50 to X+60, where the next edit starts.
                dot->move(X + 50 + c_iOctetPitch * i, rowY);
            }
        }
    }

    // Read and set buttons as large as the back button, with three equal horizontal gaps.
    const int b = m_pButtonBack->width();
    // With a 100-wide back button on the 400-wide page, gap is 66: read starts at 66 and set at
    // 400 - 100 - 66 = 234.
    const int gap = (width() - 2 * b) / 3;
    m_pButtonGet = new QPushButton(zorvex::text(c_szButtonGet), this);
    m_pButtonGet->setObjectName(QStringLiteral("pushButtonGet"));
    m_pButtonGet->resize(m_pButtonBack->size());
    m_pButtonGet->move(gap, y + c_iButtonRowOffset);
    connect(m_pButtonGet, SIGNAL(clicked()), this, SLOT(OnButtonGetClicked()));
    m_pButtonSet = new QPushButton(zorvex::text(c_szButtonSet), this);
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
    zorvex::pressOnEnter(this);

    InitEdit();
}

void NetForm::InitForm()
{
    RefreshDeviceCombobox();
    InitEdit();
}

void NetForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
    InitEdit();
}

// Index 0 (DHCP) disables every octet edit and any other index enables them; for an LX printer the
// WINS rows from c_iFirstWinsRow onward are then disabled again. When no printer is selected or
// its VID/PID cannot be read from the port, the edits keep the state just set.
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
    // Called directly because the source combo already sits at index 0 after its first addItem, so
    // setCurrentIndex(0) emits no currentIndexChanged and the slot would not run.
    OnComboBoxSourceChanged(0);
}

// On an invalid joined address, out is left unchanged. Empty edits still add a part, so "192",
// "168", "1", "" join to "192.168.1.".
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

// Row r fills address field r+1. The call sits before && ok so every row is still collected after
// one fails; the result only says whether all rows held valid addresses.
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
    // Changing the source index emits currentIndexChanged, which enables or disables the edits
    // through OnComboBoxSourceChanged before the rows are filled.
    m_pComboBoxSource->setCurrentIndex(info.iIPMode);
    bool ok = true;
    for (int row = 0; row < c_iRowCount; ++row)
        ok = SetIPToEdit(*Net::addressField(info, row + 1), m_pEditOctets[row]) && ok;
    return ok;
}

void NetForm::showErrorMsg(int code)
{
    ShowMessageBoxOk(zorvex::text(msg::transportErrorText(code)));
}

bool NetForm::CheckPrinterIPStatusUSB(int vid, int pid, QString port, unsigned char *out, int outSize, int *outLen)
{
    const Net::Answer answer = Net::exchangeConnectionType(vid, pid, port);
    // At most outSize bytes are copied and the rest of out is zeroed; the return value comes from
    // answer.usable(), not from how many bytes fit.
    const int len = qMin(answer.bytes.size(), outSize);
    std::memset(out, 0, size_t(outSize));
    std::memcpy(out, answer.bytes.constData(), size_t(len));
    *outLen = len;
    return answer.usable();
}

bool NetForm::ParseRecvData(unsigned char *raw, int rawLen, stIPInfo *info)
{
    return Net::ParseRecvData(raw, rawLen, info);
}

bool NetForm::WriteSendData(stIPInfo info, unsigned char *out, int outSize, int *outLen)
{
    QByteArray message;
    // When the message does not fit, nothing is copied and outLen is untouched; otherwise the
    // bytes are copied even if Net::WriteSendData reported failure, and its result is returned.
    const bool ok = Net::WriteSendData(info, message);
    if (message.size() > outSize)
        return false;
    std::memcpy(out, message.constData(), size_t(message.size()));
    *outLen = message.size();
    return ok;
}

bool NetForm::GetNetWorkCMode_LX(int vid, int pid, QString port, stIPInfo *info)
{
    const Net::LxConnectMode answer = Net::queryConnectMode_LX(vid, pid, port);
    // Only the Ok result sets a mode: info gets it and it is remembered with this port; otherwise
    // info gets 0 and the remembered mode is cleared. The return value is true only for the
    // Transport result.
    const bool known = answer.result == Net::LxConnectMode::Result::Ok;
    info->iConnectMode = known ? answer.mode : 0;
    RememberConnectMode(port, known ? answer.mode : -1);
    return answer.result == Net::LxConnectMode::Result::Transport;
}

bool NetForm::CheckPrinterIPStatusUSB_LX(int vid, int pid, QString port, unsigned char *out, int outSize, int *outLen)
{
    const Net::LxNetInfo answer = Net::queryNetInfo_LX(vid, pid, port);
    // A result other than Ok, or data larger than outSize, returns false with out and outLen
    // untouched.
    if (answer.result != Net::LxNetInfo::Result::Ok || answer.data.size() > outSize)
        return false;
    std::memcpy(out, answer.data.constData(), size_t(answer.data.size()));
    *outLen = answer.data.size();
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

bool NetForm::GetNetworkPrinter(stPrinterInfo &printer, bool read)
{
    if (!GetSelectedPrinter(printer))
        return false;
    // read tells the check whether a read or a write is about to run; a refusal is shown to the
    // user and the caller stops.
    const flow::Outcome refusal = flow::checkNetworkPrinter(printer, read);
    if (!refusal.ok()) {
        ShowMessageBoxOk(refusal.message);
        return false;
    }
    return true;
}

void NetForm::RememberConnectMode(const QString &port, int mode)
{
    m_iConnectMode = mode;
    // A negative mode also clears the port, so an unknown mode is never paired with a port.
    m_strConnectModePort = mode >= 0 ? port : QString();
}

void NetForm::MarkRow(int row)
{
    // Focus goes to the first edit in the row whose text the octet validator does not accept (an
    // empty edit counts, being Intermediate), or to the row's first edit when all are acceptable.
    QLineEdit *target = m_pEditOctets[row][0];
    for (QLineEdit *edit : m_pEditOctets[row]) {
        QString text = edit->text();
        int pos = 0;
        if (edit->validator()->validate(text, pos) != QValidator::Acceptable) {
            target = edit;
            break;
        }
    }
    target->setFocus(Qt::OtherFocusReason);
    target->selectAll();
}

void NetForm::OnButtonGetClicked()
{
    stPrinterInfo printer;
    if (!GetNetworkPrinter(printer, true))
        return;
    const std::optional<flow::NetReadResult> result = RunFlow<flow::NetReadResult>(
        this, zorvex::text(msg::c_szWaitReading),
        [printer](const flow::Progress &progress) { return flow::readNetwork(printer, progress); });
    if (!result)
        return;
    // A connect mode the flow reports is remembered even when the read itself failed; the sheet is
    // only overwritten on success.
    if (result->connectMode >= 0)
        RememberConnectMode(printer.Port, result->connectMode);
    if (!result->outcome.ok()) {
        ShowMessageBoxOk(result->outcome.message);
        return;
    }
    SetSheetInfo(result->info);
}

void NetForm::OnButtonSetClicked()
{
    stPrinterInfo printer;
    if (!GetNetworkPrinter(printer, false))
        return;
    flow::NetWriteInput input;
    input.printer = printer;
    // Its result is ignored: an invalid row may be one the write does not use, so checkNetSettings
    // decides.
    GetSheetInfo(input.settings);
    // Rows the write does not use (every row in DHCP mode, the WINS rows of an LX printer) are not checked.
    const flow::NetSettingsCheck check = flow::checkNetSettings(input.settings, flow::isLxNetworkPrinter(printer));
    if (!check.ok()) {
        // check.row numbers address fields from 1, as Net::addressField does, so subtracting one
        // gives the octet row to focus.
        MarkRow(check.row - 1);
        ShowMessageBoxOk(check.message);
        return;
    }
    // The remembered mode is passed together with the port it was learned on, not with the
    // selected printer's port.
    input.known = flow::NetConnectMode{m_strConnectModePort, m_iConnectMode};

    const std::optional<flow::NetWriteResult> result = RunFlow<flow::NetWriteResult>(
        this, zorvex::text(msg::c_szWaitWriting),
        [input](const flow::Progress &progress) { return flow::writeNetwork(input, progress); });
    if (!result)
        return;
    if (result->connectMode >= 0)
        RememberConnectMode(printer.Port, result->connectMode);
    // invalidRow 0 means the flow named no bad row; otherwise it is 1-based like check.row.
    if (result->invalidRow != 0)
        MarkRow(result->invalidRow - 1);
    if (!result->outcome.message.isEmpty())
        ShowMessageBoxOk(result->outcome.message);
}
