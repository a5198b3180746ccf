#include "pages/cleanform.h"

#include "core/language.h"
#include "core/ui/keyboard.h"
#include "core/ui/waitingbox.h"
#include "flows/maintflow.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

namespace {

const char *const c_szCleanButton = QT_TRANSLATE_NOOP("zorvex", "清洗");
const char *const c_szReCleanButton = QT_TRANSLATE_NOOP("zorvex", "重新清洗");
const char *const c_szWaitClean = QT_TRANSLATE_NOOP("zorvex", "发送清洗任务中  ......");

constexpr int c_iPictureWidth = 200; // the reference picture, scaled to this width
constexpr int c_iPictureY = 75;      // below the printer selector
constexpr int c_iTextMargin = 16;    // the instructions keep this far from the page's left and right edge
constexpr int c_iTipGap = 6;         // between the instructions and the picture above and the buttons below

} // namespace

CleanForm::CleanForm(QWidget *parent) : BaseForm(parent)
{
    setObjectName(QStringLiteral("CleanForm"));
    m_pLabelTitle->setText(tr("清洁模式"));
    const int pageWidth = width();

    // Reference picture of a good check page, with the picture's proportions.
    const QPixmap picture(QStringLiteral(":/Resource/clean_1.png"));
    const int pictureHeight =
        picture.isNull() ? 0 : static_cast<int>(c_iPictureWidth / (float(picture.width()) / float(picture.height())));
    m_pLabelPicture = new QLabel(this);
    m_pLabelPicture->setObjectName(QStringLiteral("labelPicture"));
    m_pLabelPicture->resize(c_iPictureWidth, pictureHeight);
    m_pLabelPicture->move((pageWidth - c_iPictureWidth) / 2, c_iPictureY);
    m_pLabelPicture->setAlignment(Qt::AlignCenter);
    m_pLabelPicture->setScaledContents(true);
    m_pLabelPicture->setPixmap(picture);

    // The clean button sits beside the back button, as the alignment page's print button does, so the three
    // instruction lines have the room between the picture and the buttons, wrapped within the page's margins.
    const int buttonGap = (pageWidth - 2 * m_pButtonBack->width()) / 3;
    m_pButtonBack->move(buttonGap, m_pButtonBack->y());
    const int tipY = m_pLabelPicture->y() + m_pLabelPicture->height() + c_iTipGap;
    m_pLabelTip = new QLabel(this);
    m_pLabelTip->setObjectName(QStringLiteral("labelTip"));
    m_pLabelTip->setGeometry(c_iTextMargin, tipY, pageWidth - 2 * c_iTextMargin, m_pButtonBack->y() - c_iTipGap - tipY);
    m_pLabelTip->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pLabelTip->setWordWrap(true);
    m_pLabelTip->setText(tr("点击“清洗”按钮，发送清洗任务。\n"
                            "若检测页面与此图页面更接近，图案较为完整，则清洁完成；\n"
                            "若图案出现残缺，请单击“重新清洗”，直至检测图案与此图页面相似。"));

    m_pButtonClean = new QPushButton(zorvex::text(c_szCleanButton), this);
    m_pButtonClean->setObjectName(QStringLiteral("buttonClean"));
    m_pButtonClean->resize(m_pButtonBack->size());
    m_pButtonClean->move(pageWidth - m_pButtonBack->width() - buttonGap, m_pButtonBack->y());
    connect(m_pButtonClean, SIGNAL(clicked()), this, SLOT(OnButtonCleanClicked()));
    zorvex::setTabChain({m_pComboBoxDevice, m_pButtonBack, m_pButtonClean});
    zorvex::pressOnEnter(this);

    m_bReClean = false;
}

void CleanForm::InitForm()
{
    RefreshDeviceCombobox();
}

void CleanForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
    m_pButtonClean->setText(zorvex::text(c_szCleanButton));
    m_bReClean = false;
}

void CleanForm::OnButtonCleanClicked()
{
    stPrinterInfo printer;
    if (!GetSelectedPrinter(printer))
        return;
    if (ShowMessageBoxOkCancel(tr("清洁前请确认打印机电源已打开并与计算机已连接，"
                                  "在纸盒放入A4或Letter尺寸的普通纸")) != QMessageBox::Ok)
        return;

    const bool repeat = m_bReClean;
    const auto result = RunFlow<flow::MaintResult>(this, zorvex::text(c_szWaitClean),
                                                   [printer, repeat](auto) { return flow::clean(printer, repeat); });
    if (!result)
        return; // the page went away meanwhile
    if (result->ok()) {
        m_bReClean = true;
        m_pButtonClean->setText(zorvex::text(c_szReCleanButton));
    }
    ShowMessageBoxOk(result->outcome.message);
}
