#include "pages/alignmentform.h"

#include "core/language.h"
#include "core/ui/keyboard.h"
#include "core/ui/waitingbox.h"
#include "flows/maintflow.h"

#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QComboBox>
#include <QSpinBox>

namespace {

const char *const c_szWaitPrint = QT_TRANSLATE_NOOP("zorvex", "发送校准任务中  ......");
const char *const c_szWaitValues = QT_TRANSLATE_NOOP("zorvex", "发送校准数据中  ......");

constexpr int c_iTextMargin = 20;  // the instructions keep this far from the page's left and right edge
constexpr int c_iTipAMargin = 10;  // the second step's one line, above the rows of values: a little wider
constexpr int c_iTipBHeight = 80;  // the first step's instructions: up to three lines
constexpr int c_iNumberWidth = 26; // "#7" beside its picture, uncut

} // namespace

AlignmentForm::AlignmentForm(QWidget *parent) : BaseForm(parent)
{
    setObjectName(QStringLiteral("AlignmentForm"));
    m_pLabelTitle->setText(tr("校准"));
    const int pageWidth = width();
    const int backWidth = m_pButtonBack->width();
    const int rowHeight = m_pLabelPrinterName->height();

    m_pLabelTipA = new QLabel(this);
    m_pLabelTipA->setObjectName(QStringLiteral("labelTipA"));
    // The instructions keep off the page's edges; the first step's (B) wraps there, in the room of the rows of
    // values, which only the second step shows.
    m_pLabelTipA->setGeometry(c_iTipAMargin, 75, pageWidth - 2 * c_iTipAMargin, 26);
    m_pLabelTipA->setAlignment(Qt::AlignCenter);
    m_pLabelTipA->setText(tr("对照打印校准页面，选择校准样本中最符合图示图形的号码"));

    m_pLabelTipB = new QLabel(this);
    m_pLabelTipB->setObjectName(QStringLiteral("labelTipB"));
    m_pLabelTipB->setGeometry(c_iTextMargin, 75, pageWidth - 2 * c_iTextMargin, c_iTipBHeight);
    m_pLabelTipB->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pLabelTipB->setWordWrap(true);
    m_pLabelTipB->setText(tr("校准前请确认打印机电源已打开并与计算机已连接，\n"
                             "在纸盒放入A4或Letter尺寸的普通纸，然后单击“打印校准页”。"));

    for (int row = 0; row < maint::c_iAlignmentRows; ++row) {
        const int number = row + 1;
        const int y = 110 + 35 * row;

        m_pLabelNumber[row] = new QLabel(QStringLiteral("#%1").arg(number), this);
        m_pLabelNumber[row]->setObjectName(QStringLiteral("labelNumber%1").arg(number));
        m_pLabelNumber[row]->resize(c_iNumberWidth, rowHeight);

        const QPixmap picture(QString::asprintf(":/Resource/alignment_%d.png", number));
        const int pictureWidth = 64;
        const int pictureHeight =
            picture.isNull() ? 0 : static_cast<int>(pictureWidth / (float(picture.width()) / float(picture.height())));
        m_pLabelPicture[row] = new QLabel(this);
        m_pLabelPicture[row]->setObjectName(QStringLiteral("labelPicture%1").arg(number));
        m_pLabelPicture[row]->resize(pictureWidth, pictureHeight);
        m_pLabelPicture[row]->setAlignment(Qt::AlignCenter);
        m_pLabelPicture[row]->setScaledContents(true);
        m_pLabelPicture[row]->setPixmap(picture);

        m_pSpinBoxValue[row] = new QSpinBox(this);
        m_pSpinBoxValue[row]->setObjectName(QStringLiteral("spinBoxValue%1").arg(number));
        m_pSpinBoxValue[row]->resize(50, rowHeight);
        m_pSpinBoxValue[row]->setRange(maint::c_iAlignmentMin, maint::c_iAlignmentMax);
        m_pSpinBoxValue[row]->setSingleStep(1);
        zorvex::nameByLabel(m_pLabelNumber[row], m_pSpinBoxValue[row]);

        const int left = (pageWidth - pictureWidth - 114) / 2;
        m_pLabelNumber[row]->move(left, y);
        m_pLabelPicture[row]->move(left + 32, y - 2);
        m_pSpinBoxValue[row]->move(left + pictureWidth + 64, y);
    }

    const int gap = (pageWidth - 2 * backWidth) / 3;
    m_pButtonBack->move(gap, m_pButtonBack->y());

    m_pButtonPrint = new QPushButton(tr("打印校准页"), this);
    m_pButtonPrint->setObjectName(QStringLiteral("buttonPrint"));
    m_pButtonPrint->resize(m_pButtonBack->size());
    m_pButtonPrint->move(pageWidth - backWidth - gap, m_pButtonBack->y());
    connect(m_pButtonPrint, SIGNAL(clicked()), this, SLOT(OnButtonPrintClicked()));

    m_pButtonFinish = new QPushButton(tr("完成校准"), this);
    m_pButtonFinish->setObjectName(QStringLiteral("buttonFinish"));
    m_pButtonFinish->resize(m_pButtonPrint->size());
    m_pButtonFinish->move(m_pButtonPrint->pos());
    connect(m_pButtonFinish, SIGNAL(clicked()), this, SLOT(OnButtonFinishClicked()));

    // Step 1 shows the selector and the print button, step 2 the rows of values and the finish button.
    QList<QWidget *> chain = {m_pComboBoxDevice};
    for (QSpinBox *value : m_pSpinBoxValue)
        chain << value;
    chain << m_pButtonBack << m_pButtonPrint << m_pButtonFinish;
    zorvex::setTabChain(chain);
    zorvex::pressOnEnter(this);

    // The two buttons share one place: start in step 1.
    SetAlignmentEnable(false);
}

void AlignmentForm::SetAlignmentEnable(bool on)
{
    for (int row = 0; row < maint::c_iAlignmentRows; ++row) {
        m_pLabelNumber[row]->setVisible(on);
        m_pLabelPicture[row]->setVisible(on);
        m_pSpinBoxValue[row]->setVisible(on);
        if (on)
            m_pSpinBoxValue[row]->setValue(0);
    }
    m_pComboBoxDevice->setEnabled(!on);
    m_pLabelTipA->setVisible(on);
    m_pLabelTipB->setVisible(!on);
    m_pButtonFinish->setVisible(on);
    m_pButtonPrint->setVisible(!on);
}

void AlignmentForm::InitForm()
{
    RefreshDeviceCombobox();
    SetAlignmentEnable(false);
}

void AlignmentForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
    SetAlignmentEnable(false);
}

void AlignmentForm::OnButtonPrintClicked()
{
    stPrinterInfo printer;
    if (!GetSelectedPrinter(printer))
        return;
    if (ShowMessageBoxOkCancel(tr("校准前请确认打印机电源已打开并与计算机已连接，"
                                  "在纸盒放入A4或Letter尺寸的普通纸")) != QMessageBox::Ok)
        return;

    const auto result = RunFlow<flow::MaintResult>(this, zorvex::text(c_szWaitPrint),
                                                   [printer](auto) { return flow::printAlignmentPage(printer); });
    if (!result)
        return; // the page went away meanwhile
    ShowMessageBoxOk(result->outcome.message);
    if (result->ok())
        SetAlignmentEnable(true);
}

void AlignmentForm::OnButtonFinishClicked()
{
    maint::AlignmentValues values{};
    for (int row = 0; row < maint::c_iAlignmentRows; ++row)
        values[static_cast<size_t>(row)] = m_pSpinBoxValue[row]->value();

    // The selector is locked during step 2, so its printer is the one the page was printed on; the check
    // only guards against an index outside the list.
    stPrinterInfo printer;
    if (!GetSelectedPrinter(printer))
        return;

    const auto result = RunFlow<flow::MaintResult>(this, zorvex::text(c_szWaitValues), [printer, values](auto) {
        return flow::sendAlignmentValues(printer, values);
    });
    if (!result)
        return; // the page went away meanwhile
    ShowMessageBoxOk(result->outcome.message);
    if (result->ok())
        SetAlignmentEnable(false);
}
