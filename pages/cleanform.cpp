#include "pages/cleanform.h"

#include "core/messages.h"
#include "device/UtilLibusb.h"
#include "flows/maintproto.h"

#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <cstring>

namespace {

constexpr int c_iConnectUsb = 1; // ConnectType of a USB printer

const char *const c_szCleanButton = "清洗";
const char *const c_szReCleanButton = "重新清洗";

} // namespace

bool SendMaintenanceCommand(const stPrinterInfo &printer, const QByteArray &command, QString &failure)
{
    unsigned char request[maint::c_iRequestSize] = {};
    const int len = std::min(static_cast<int>(command.size()), maint::c_iRequestSize);
    std::memcpy(request, command.constData(), static_cast<size_t>(len));
    unsigned char answer[maint::c_iAnswerSize] = {};
    int received = 0;

    if (printer.ConnectType == c_iConnectUsb) {
        int vid = 0;
        int pid = 0;
        if (!BaseForm::GetPrinterVidPid(printer.Port, vid, pid)) {
            failure = QString::fromUtf8(msg::c_szUnsupportedModel);
            return false;
        }
        const int code = USBSendRecvData(vid, pid, printer.Port, request, len, answer, sizeof(answer), &received);
        if (maint::usbCommandSent(code))
            return true;
        failure = maint::usbFailureText(code);
        return false;
    }

    const int code = BaseForm::UDPSendRecvData(printer.Port, request, len, answer, sizeof(answer), &received);
    if (maint::udpCommandSent(code))
        return true;
    failure = maint::udpFailureText(code);
    return false;
}

CleanForm::CleanForm(QWidget *parent) : BaseForm(parent)
{
    setObjectName(QStringLiteral("CleanForm"));
    m_pLabelTitle->setText(QStringLiteral("清洁模式"));
    const int pageWidth = width();

    // Reference picture of a good check page, 270 wide with the picture's proportions.
    const QPixmap picture(QStringLiteral(":/Resource/clean_1.png"));
    const int pictureWidth = 270;
    const int pictureHeight =
        picture.isNull() ? 0 : static_cast<int>(pictureWidth / (float(picture.width()) / float(picture.height())));
    m_pLabelPicture = new QLabel(this);
    m_pLabelPicture->setObjectName(QStringLiteral("labelPicture"));
    m_pLabelPicture->resize(pictureWidth, pictureHeight);
    m_pLabelPicture->move((pageWidth - pictureWidth) / 2, 70);
    m_pLabelPicture->setAlignment(Qt::AlignCenter);
    m_pLabelPicture->setScaledContents(true);
    m_pLabelPicture->setPixmap(picture);

    m_pLabelTip = new QLabel(this);
    m_pLabelTip->setObjectName(QStringLiteral("labelTip"));
    m_pLabelTip->resize(pageWidth, m_pLabelPrinterName->height() * 3);
    m_pLabelTip->move(0, m_pLabelPicture->y() + m_pLabelPicture->height());
    m_pLabelTip->setAlignment(Qt::AlignCenter);
    m_pLabelTip->setText(QStringLiteral("点击“清洗”按钮，发送清洗任务。\r\n"
                                        "若检测页面与此图页面更接近，图案较为完整，则清洁完成；\r\n"
                                        "若图案出现残缺，请单击“重新清洗”，直至检测图案与此图页面相似。"));

    m_pButtonClean = new QPushButton(QString::fromUtf8(c_szCleanButton), this);
    m_pButtonClean->setObjectName(QStringLiteral("buttonClean"));
    m_pButtonClean->resize(m_pButtonBack->size());
    m_pButtonClean->move((pageWidth - m_pButtonClean->width()) / 2, 325);
    connect(m_pButtonClean, SIGNAL(clicked()), this, SLOT(OnButtonCleanClicked()));

    m_bReClean = false;
}

void CleanForm::InitForm()
{
    RefreshDeviceCombobox();
}

void CleanForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
    m_pButtonClean->setText(QString::fromUtf8(c_szCleanButton));
    m_bReClean = false;
}

void CleanForm::OnButtonCleanClicked()
{
    stPrinterInfo printer;
    if (!GetSelectedPrinter(printer))
        return;
    if (ShowMessageBoxOkCancel(QStringLiteral("清洁前请确认打印机电源已打开并与计算机已连接，"
                                              "在纸盒放入A4或Letter尺寸的普通纸")) != QMessageBox::Ok)
        return;

    const QByteArray command = m_bReClean ? maint::reCleanCommand() : maint::cleanCommand();
    QString message;
    if (SendMaintenanceCommand(printer, command, message)) {
        m_bReClean = true;
        m_pButtonClean->setText(QString::fromUtf8(c_szReCleanButton));
        message = QStringLiteral("清洁任务已发送，请查看打印机，在清洁完成前，请勿执行其他动作。");
    }
    ShowMessageBoxOk(message);
}
