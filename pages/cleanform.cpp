#include "pages/cleanform.h"

#include "core/waitingbox.h"
#include "flows/maintflow.h"

#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

namespace {

const char *const c_szCleanButton = "清洗";
const char *const c_szReCleanButton = "重新清洗";
const char *const c_szWaitClean = "发送清洗任务中  ......";

} // namespace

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

    const bool repeat = m_bReClean;
    const auto result = RunFlow<flow::MaintResult>(this, QString::fromUtf8(c_szWaitClean),
                                                   [printer, repeat](auto) { return flow::clean(printer, repeat); });
    if (!result)
        return; // the page went away meanwhile
    if (result->ok()) {
        m_bReClean = true;
        m_pButtonClean->setText(QString::fromUtf8(c_szReCleanButton));
    }
    ShowMessageBoxOk(result->message);
}
