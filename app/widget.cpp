/*
 * Builds the fixed-size main window, centred on the virtual desktop, as a stack of the home page
 * and eight feature pages. Each page is added at its PageIndex position. Each page's SgnChangeForm
 * goes to SlotChangeForm, which initialises a BaseForm page before showing it. A table maps
 * command-line page names to indexes. Closing, including through Ctrl+Q, asks for confirmation
 * while a waiting box is open and cancels the running flow on Ok.
 */
#include "app/widget.h"

#include "app/homeform.h"
#include "core/language.h"
#include "core/messages.h"
#include "core/ui/baseform.h"
#include "core/ui/waitingbox.h"
#include "pages/alignmentform.h"
#include "pages/auditform.h"
#include "pages/cleanform.h"
#include "pages/identityform.h"
#include "pages/netform.h"
#include "pages/netsecurityform.h"
#include "pages/watermarkform.h"
#include "pages/wificonfform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>

namespace {
const char *const c_szCancelAndQuit = QT_TRANSLATE_NOOP("zorvex", "操作正在进行，确定取消并退出吗？");

struct PageName
{
    const char *name;
    int index;
};
// The home page has no name, so PageIndexOf never yields 0.
constexpr PageName c_pageNames[] = {
    {"network", Widget::PageNet},        {"wifi", Widget::PageWifiConf},       {"clean", Widget::PageClean},
    {"align", Widget::PageAlignment},    {"watermark", Widget::PageWatermark}, {"logs", Widget::PageAudit},
    {"netsec", Widget::PageNetSecurity}, {"identity", Widget::PageIdentity},
};
} // namespace

QStringList Widget::PageNames()
{
    QStringList names;
    for (const PageName &page : c_pageNames)
        names << QLatin1String(page.name);
    return names;
}

int Widget::PageIndexOf(const QString &name)
{
    for (const PageName &page : c_pageNames) {
        // The comparison is exact and case-sensitive: "Network" is unknown.
        if (name == QLatin1String(page.name))
            return page.index;
    }
    return -1;
}

Widget::Widget(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Widget"));
    resize(400, 420);
    setWindowIcon(QIcon(QStringLiteral("://Resource/zorvex_logo.png")));
    setWindowTitle(zorvex::text(msg::c_szAppTitle));
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    // Fixing the size right after resize locks the window at 400 by 420.
    setFixedSize(size());

    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // On a 1920 by 1080 virtual desktop this gives (760, 330).
    move((desktop.width() - width()) / 2, (desktop.height() - height()) / 2);

    m_pStackedWidget = new QStackedWidget(this);
    m_pStackedWidget->move(0, 0);
    m_pStackedWidget->resize(size());

    m_pHomeForm = new HomeForm(this);
    m_pAlignmentForm = new AlignmentForm(this);
    m_pCleanForm = new CleanForm(this);
    m_pNetForm = new NetForm(this);
    m_pWatermarkForm = new WatermarkForm(this);
    m_pAuditForm = new AuditForm(this);
    m_pNetSecurityForm = new NetSecurityForm(this);
    m_pIdentityForm = new IdentityForm(this);
    m_pWifiConfForm = new WifiConfForm(this);

    // The list order must equal the PageIndex values, because SlotChangeForm uses stack positions:
    // home 0, alignment 1, up to wifi 8.
    const QList<QWidget *> pages = {m_pHomeForm,  m_pAlignmentForm,   m_pCleanForm,    m_pNetForm,     m_pWatermarkForm,
                                    m_pAuditForm, m_pNetSecurityForm, m_pIdentityForm, m_pWifiConfForm};
    for (QWidget *page : pages) {
        m_pStackedWidget->addWidget(page);
        // A string-based connection is checked only at run time, so every page must declare
        // SgnChangeForm(int).
        connect(page, SIGNAL(SgnChangeForm(int)), this, SLOT(SlotChangeForm(int)));
    }
    m_pStackedWidget->setCurrentWidget(m_pHomeForm);

    auto *quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), this);
    // Goes through close(), so Ctrl+Q hits the same closeEvent question as the window's close
    // button.
    connect(quit, &QShortcut::activated, this, &QWidget::close);
}

void Widget::closeEvent(QCloseEvent *event)
{
    if (!WaitingBox::anyOpen()) {
        event->accept();
        return;
    }
    // The window stays closable behind a waiting box, also while the question is open: a second request then
    // waits for the answer to the first.
    if (m_bAsking) {
        event->ignore();
        return;
    }
    // The flag is set before the question and cleared after it, so a close request that arrives
    // while the question is open is ignored by the branch above.
    m_bAsking = true;
    const int answer = BaseForm::ShowMessageBoxOkCancel(zorvex::text(c_szCancelAndQuit));
    m_bAsking = false;
    // Cancel, or closing the question box, keeps the window and the flow running.
    if (answer != QMessageBox::Ok) {
        event->ignore();
        return;
    }
    // The flow may have ended while the question was open; then there is nothing left to cancel.
    WaitingBox::cancelAll();
    event->accept();
}

void Widget::SlotChangeForm(int index)
{
    // Rejects out-of-range indexes, including the -1 that PageIndexOf gives for an unknown name.
    if (index < 0 || index >= m_pStackedWidget->count())
        return;
    // The home page is never reinitialised. A feature page that is a BaseForm runs InitForm each
    // time before it becomes current.
    if (index != PageHome) {
        if (auto *page = qobject_cast<BaseForm *>(m_pStackedWidget->widget(index)))
            page->InitForm();
    }
    m_pStackedWidget->setCurrentIndex(index);
}
