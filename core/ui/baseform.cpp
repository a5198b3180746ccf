#include "core/ui/baseform.h"

#include "core/language.h"
#include "core/ui/keyboard.h"
#include "core/ui/messagebox.h"
#include "core/messages.h"
#include "core/models.h"
#include "core/netutil.h"
#include "core/ui/messagebox.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {

// The printer selector. While it lists no printer it says that none is installed and, in its tool tip, how to
// add one. (Qt 5 does not draw a combo box's own placeholder text, and setting it would change which entry a
// refill selects.)
class PrinterSelector : public QComboBox
{
public:
    explicit PrinterSelector(QWidget *parent) : QComboBox(parent) { setToolTip(zorvex::text(msg::c_szAddPrinterHint)); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (count() > 0) {
            QComboBox::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()
                                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
                                .adjusted(2, 0, -1, 0);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(
            field, Qt::AlignLeft | Qt::AlignVCenter,
            fontMetrics().elidedText(zorvex::text(msg::c_szNoPrinterInstalled), Qt::ElideRight, field.width()));
    }

    bool event(QEvent *event) override
    {
        // The tool tip explains the empty selector only.
        if (event->type() == QEvent::ToolTip && count() > 0)
            return true;
        return QComboBox::event(event);
    }
};

} // namespace

BaseForm::BaseForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BaseForm"));
    resize(400, 420);

    m_pLabelTitle = new QLabel(this);
    m_pLabelTitle->setObjectName(QStringLiteral("labelTitle"));
    m_pLabelTitle->resize(150, 26);
    m_pLabelTitle->move(10, 10);
    QFont titleFont = m_pLabelTitle->font();
    titleFont.setPointSize(15);
    m_pLabelTitle->setFont(titleFont);
    // The application's style sheet sets every widget's font size, which would win over the font above; a
    // style sheet of the label's own wins over the application's.
    m_pLabelTitle->setStyleSheet(QStringLiteral("font-size: 15pt;"));

    m_pLabelPrinterName = new QLabel(tr("打印机名称"), this);
    m_pLabelPrinterName->resize(115, 18);
    m_pLabelPrinterName->move(35, 50);

    m_pComboBoxDevice = new PrinterSelector(this);
    m_pComboBoxDevice->setObjectName(QStringLiteral("comboBoxDevice"));
    zorvex::nameByLabel(m_pLabelPrinterName, m_pComboBoxDevice);
    m_pComboBoxDevice->resize(220, 20);
    m_pComboBoxDevice->move(150, 50);
    m_pComboBoxDevice->clear();
    connect(m_pComboBoxDevice, SIGNAL(currentIndexChanged(int)), this, SLOT(OnComboBoxDeviceChanged(int)));

    m_pButtonBack = new QPushButton(tr("返回"), this);
    m_pButtonBack->setObjectName(QStringLiteral("buttonBack"));
    m_pButtonBack->resize(80, 26);
    m_pButtonBack->move((width() - m_pButtonBack->width()) / 2, 360);
    connect(m_pButtonBack, SIGNAL(clicked()), this, SLOT(OnButtonBackClicked()));

    // Escape leaves the page as the back button does. While a flow runs its modal box takes the keys, and a
    // page that disables its back button disables this way back too.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this]() {
        if (m_pButtonBack->isEnabled() && m_pButtonBack->isVisible())
            OnButtonBackClicked();
    });
}

QList<stPrinterInfo> BaseForm::GetPrinterInfo()
{
    return zorvex::readPrinterList(zorvex::printerListPath());
}

void BaseForm::RefreshDeviceCombobox()
{
    // The list is replaced first: the selector reports index changes while it is refilled.
    m_listPrinterInfo = GetPrinterInfo();
    m_pComboBoxDevice->clear();
    for (const stPrinterInfo &info : qAsConst(m_listPrinterInfo))
        m_pComboBoxDevice->addItem(info.Name);
    if (!m_listPrinterInfo.isEmpty())
        m_pComboBoxDevice->setCurrentIndex(0);
}

bool BaseForm::GetSelectedPrinter(stPrinterInfo &info)
{
    const int index = m_pComboBoxDevice->currentIndex();
    if (index < 0 || index >= m_listPrinterInfo.size()) {
        ShowMessageBoxOk(zorvex::text(msg::c_szSelectPrinter));
        return false;
    }
    info = m_listPrinterInfo.at(index);
    return true;
}

bool BaseForm::IsIPValid(QString text)
{
    return zorvex::isIPv4Valid(text);
}

int BaseForm::UDPSendRecvData(QString ip, unsigned char *data, int len, unsigned char *buf, int size, int *recvLen)
{
    return zorvex::udpSendRecv(ip, data, len, buf, size, recvLen);
}

int BaseForm::ShowMessageBoxOk(QString text)
{
    QMessageBox box(QMessageBox::Information, zorvex::text(msg::c_szAppTitle), text, QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(zorvex::text(msg::c_szButtonOk));
    box.button(QMessageBox::Ok)->setObjectName(QStringLiteral("buttonOk"));
    zorvex::widenForTitle(box);
    return box.exec();
}

int BaseForm::ShowMessageBoxOkCancel(QString text)
{
    QMessageBox box(QMessageBox::Information, zorvex::text(msg::c_szAppTitle), text,
                    QMessageBox::Ok | QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(zorvex::text(msg::c_szButtonOk));
    box.button(QMessageBox::Cancel)->setText(zorvex::text(msg::c_szButtonCancel));
    box.button(QMessageBox::Ok)->setObjectName(QStringLiteral("buttonOk"));
    box.button(QMessageBox::Cancel)->setObjectName(QStringLiteral("buttonCancel"));
    box.setDefaultButton(QMessageBox::Cancel);
    zorvex::widenForTitle(box);
    return box.exec();
}

bool BaseForm::GetPrinterVidPid(QString text, int &vid, int &pid)
{
    return zorvex::findPrinterVidPid(text, vid, pid);
}

bool BaseForm::IsLXPrinter(const QString &name)
{
    return zorvex::isLxModel(name);
}

bool BaseForm::IsWifiSupported(const QString &name)
{
    return zorvex::isWifiModel(name);
}

bool BaseForm::isNetworkSupported(const QString &name)
{
    return zorvex::isNetworkModel(name);
}

bool BaseForm::CheckIsVELALXPrinter(int pid)
{
    return zorvex::isVelaLxProductId(pid);
}

bool BaseForm::CheckIsK9LXPrinter(int pid)
{
    return zorvex::isK9LxProductId(pid);
}

void BaseForm::OnButtonBackClicked()
{
    emit SgnChangeForm(0);
}
