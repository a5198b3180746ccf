#pragma once

#include <QStringList>
#include <QWidget>

class QStackedWidget;
class HomeForm;
class AlignmentForm;
class CleanForm;
class NetForm;
class WatermarkForm;
class AuditForm;
class NetSecurityForm;
class IdentityForm;
class WifiConfForm;

// The main window: a fixed-size stack of the home page and the eight feature pages.
class Widget : public QWidget
{
    Q_OBJECT

public:
    // Page indexes in the stack.
    enum PageIndex
    {
        PageHome = 0,
        PageAlignment = 1,
        PageClean = 2,
        PageNet = 3,
        PageWatermark = 4,
        PageAudit = 5,
        PageNetSecurity = 6,
        PageIdentity = 7,
        PageWifiConf = 8,
    };

    explicit Widget(QWidget *parent = nullptr);

    // Names of the feature pages on the command line ("--page NAME") and in the desktop entry's actions.
    static QStringList PageNames();
    // Index of the feature page called name; -1 for an unknown name.
    static int PageIndexOf(const QString &name);

    QStackedWidget *stack() const { return m_pStackedWidget; }

public slots:
    void SlotChangeForm(int index);

protected:
    // While a flow runs the user is asked first; a yes cancels the flow and closes the window at once. The
    // window system's close request gets here too while the flow's waiting box is open.
    void closeEvent(QCloseEvent *event) override;

private:
    QStackedWidget *m_pStackedWidget;
    HomeForm *m_pHomeForm;
    AlignmentForm *m_pAlignmentForm;
    CleanForm *m_pCleanForm;
    NetForm *m_pNetForm;
    WatermarkForm *m_pWatermarkForm;
    AuditForm *m_pAuditForm;
    NetSecurityForm *m_pNetSecurityForm;
    IdentityForm *m_pIdentityForm;
    WifiConfForm *m_pWifiConfForm;
    bool m_bAsking = false; // the question about a running flow is open
};
