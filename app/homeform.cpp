/*
 * Builds the home page at a fixed 400 by 420 size: a logo and a button height scaled to keep their
 * images' aspect ratios, a title, and two buttons centred horizontally. Every slot emits
 * SgnChangeForm with one Widget page index. The main window connects that signal to its
 * SlotChangeForm, which switches the stack to that page. Only the network and wireless buttons are
 * connected here, so the other slots are reached only through that signal name.
 */
#include "app/homeform.h"

#include "app/widget.h"
#include "core/ui/keyboard.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {
// Height of a box of the given width that keeps the image's aspect ratio (single precision, truncated).
int scaledHeight(const QPixmap &pixmap, int width)
{
    // Width over height, so the height is width divided by it: a 160 by 120 image gives 1.333, and
    // a width of 80 gives a height of 60.
    const float ratio = static_cast<float>(pixmap.width()) / static_cast<float>(pixmap.height());
    return static_cast<int>(static_cast<float>(width) / ratio);
}
} // namespace

HomeForm::HomeForm(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("HomeForm"));
    resize(400, 420);

    const QPixmap logo(QStringLiteral("://Resource/zorvex.png"));
    m_pLabelLogo = new QLabel(this);
    // The label is sized from the logo's proportions, and setScaledContents stretches the pixmap
    // to fill exactly that box.
    m_pLabelLogo->resize(80, scaledHeight(logo, 80));
    m_pLabelLogo->move(20, 20);
    m_pLabelLogo->setAlignment(Qt::AlignCenter);
    m_pLabelLogo->setPixmap(logo);
    m_pLabelLogo->setScaledContents(true);

    m_pLabelTitle = new QLabel(this);
    m_pLabelTitle->resize(150, 26);
    m_pLabelTitle->move(200, 35);
    m_pLabelTitle->setText(tr("激光打印工具"));
    m_pLabelTitle->setStyleSheet(QStringLiteral("font-size: 18pt;"));
    m_pLabelTitle->setFont(QFont(m_pLabelTitle->font()));
    m_pLabelTitle->adjustSize();

    // Both buttons share one height, derived from the button image at a width of 200.
    const int buttonHeight = scaledHeight(QPixmap(QStringLiteral("://Resource/button_net.png")), 200);

    m_pButtonNet = new QPushButton(tr("网络设置"), this);
    m_pButtonNet->setObjectName(QStringLiteral("buttonNet"));
    m_pButtonNet->resize(200, buttonHeight);
    // Centring reads width(), so it relies on the resize to 400 above: (400 - 200) / 2 = 100.
    m_pButtonNet->move((width() - m_pButtonNet->width()) / 2, 160);
    connect(m_pButtonNet, SIGNAL(clicked()), this, SLOT(OnButtonNetFormClicked()));

    m_pButtonWifi = new QPushButton(tr("连接无线网络"), this);
    m_pButtonWifi->setObjectName(QStringLiteral("buttonWifi"));
    m_pButtonWifi->resize(200, buttonHeight);
    m_pButtonWifi->move((width() - m_pButtonWifi->width()) / 2, 200);
    connect(m_pButtonWifi, SIGNAL(clicked()), this, SLOT(OnButtonWifiConfFormClicked()));

    zorvex::setTabChain({m_pButtonNet, m_pButtonWifi});
    zorvex::pressOnEnter(this);
}

void HomeForm::OnButtonAlignmentFormClicked()
{
    // The value is a Widget stack index, so it must match the order in which Widget adds its
    // pages.
    emit SgnChangeForm(Widget::PageAlignment);
}
void HomeForm::OnButtonCleanFormClicked()
{
    emit SgnChangeForm(Widget::PageClean);
}
void HomeForm::OnButtonNetFormClicked()
{
    emit SgnChangeForm(Widget::PageNet);
}
void HomeForm::OnButtonWatermarkFormClicked()
{
    emit SgnChangeForm(Widget::PageWatermark);
}
void HomeForm::OnButtonAuditFormClicked()
{
    emit SgnChangeForm(Widget::PageAudit);
}
void HomeForm::OnButtonNetSecurityClicked()
{
    emit SgnChangeForm(Widget::PageNetSecurity);
}
void HomeForm::OnButtonIdentityFormClicked()
{
    emit SgnChangeForm(Widget::PageIdentity);
}
void HomeForm::OnButtonWifiConfFormClicked()
{
    emit SgnChangeForm(Widget::PageWifiConf);
}
