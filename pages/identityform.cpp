/*
 * Lets the user enter, view and store the identity used for identity authentication, while the
 * page itself never opens the identity file. InitForm refreshes the printer list, then InitEdit
 * resets the fields and runs flow::identityRead behind the waiting box, filling the fields only
 * from a successful read. OnButtonSetClicked requires a selected printer, turns the validity
 * combo's index into minutes through c_timeoutList and passes printer, user, password and minutes
 * to flow::identityAdd, showing any message that comes back.
 */
#include "pages/identityform.h"

#include "core/language.h"
#include "core/messages.h"
#include "core/printable.h"
#include "core/ui/keyboard.h"
#include "core/ui/waitingbox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int c_iMaxFieldLength = 32; // characters in the user name and password fields

} // namespace

IdentityForm::IdentityForm(QWidget *parent) : BaseForm(parent)
{
    m_pLabelTitle->setText(tr("身份识别认证"));

    m_pLabelUser = new QLabel(tr("用户名"), this);
    m_pLabelUser->resize(115, 18);
    m_pLabelUser->move(35, 85);
    m_pLineEditUser = new QLineEdit(this);
    m_pLineEditUser->setObjectName(QStringLiteral("lineEditUser"));
    m_pLineEditUser->setMaxLength(c_iMaxFieldLength);
    m_pLineEditUser->resize(220, 18);
    m_pLineEditUser->move(150, 85);
    zorvex::nameByLabel(m_pLabelUser, m_pLineEditUser);

    m_pLabelPassword = new QLabel(tr("密码"), this);
    m_pLabelPassword->resize(115, 18);
    m_pLabelPassword->move(35, 120);
    m_pLineEditPassword = new QLineEdit(this);
    m_pLineEditPassword->setObjectName(QStringLiteral("lineEditPassword"));
    m_pLineEditPassword->setMaxLength(c_iMaxFieldLength);
    m_pLineEditPassword->setEchoMode(QLineEdit::Password);
    m_pLineEditPassword->resize(220, 18);
    m_pLineEditPassword->move(150, 120);
    zorvex::nameByLabel(m_pLabelPassword, m_pLineEditPassword);

    m_pLabelTimeout = new QLabel(tr("有效时间"), this);
    m_pLabelTimeout->resize(115, 18);
    m_pLabelTimeout->move(35, 155);
    m_pComboBoxTimeout = new QComboBox(this);
    m_pComboBoxTimeout->setObjectName(QStringLiteral("comboBoxTimeout"));
    // Items are added in c_timeoutList order, so a combo index is also a row index of that table,
    // which OnButtonSetClicked relies on to find the minutes.
    for (const stTimeout &row : c_timeoutList)
        m_pComboBoxTimeout->addItem(zorvex::text(row.strLabel));
    m_pComboBoxTimeout->setCurrentIndex(c_iTimeoutDefaultIndex);
    m_pComboBoxTimeout->resize(220, 18);
    m_pComboBoxTimeout->move(150, 155);
    zorvex::nameByLabel(m_pLabelTimeout, m_pComboBoxTimeout);

    m_pButtonSet = new QPushButton(tr("确认"), this);
    m_pButtonSet->setObjectName(QStringLiteral("buttonSet"));
    m_pButtonSet->resize(80, 26);
    m_pButtonSet->move(160, 190);
    connect(m_pButtonSet, SIGNAL(clicked()), this, SLOT(OnButtonSetClicked()));

    zorvex::setTabChain(
        {m_pComboBoxDevice, m_pLineEditUser, m_pLineEditPassword, m_pComboBoxTimeout, m_pButtonSet, m_pButtonBack});
    // The page is one form: Enter in any of its fields stores the identity.
    zorvex::pressOnEnter(this, m_pButtonSet);
}

void IdentityForm::InitForm()
{
    RefreshDeviceCombobox();
    InitEdit();
}

void IdentityForm::InitEdit()
{
    // Resetting first means an empty, failed or unfinished read leaves cleared fields and the
    // default validity time rather than what the page showed before.
    m_pLineEditUser->clear();
    m_pLineEditPassword->clear();
    m_pComboBoxTimeout->setCurrentIndex(c_iTimeoutDefaultIndex);

    // No identity to show (none, expired, unreadable) leaves the fields empty without a word.
    const std::optional<flow::IdentityResult> stored = RunFlow<flow::IdentityResult>(
        this, zorvex::text(msg::c_szWaitReading), [](auto) { return flow::identityRead(); });
    if (!stored || !stored->ok())
        return;
    // Only the user name goes through zorvex::escapeControls before display; the password goes
    // into its masked field as read.
    m_pLineEditUser->setText(zorvex::escapeControls(stored->user));
    m_pLineEditPassword->setText(stored->password);
    m_pComboBoxTimeout->setCurrentIndex(stored->timeoutIndex);
}

// The identity does not depend on the chosen printer, so a printer change leaves the fields as
// they are.
void IdentityForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
}

void IdentityForm::OnButtonSetClicked()
{
    stPrinterInfo printer;
    if (!GetSelectedPrinter(printer))
        return;
    const int index = m_pComboBoxTimeout->currentIndex();
    // An index outside the table gives minutes no row has, which the flow refuses.
    const int minutes = index >= 0 && index < c_iTimeoutCount ? c_timeoutList[index].iMinutes : -1;
    const QString user = m_pLineEditUser->text();
    const QString password = m_pLineEditPassword->text();
    // The lambda captures copies of the field values, so the flow reads nothing from the widgets
    // while it runs.
    const std::optional<flow::Outcome> outcome =
        RunFlow<flow::Outcome>(this, zorvex::text(msg::c_szWaitWriting), [printer, user, password, minutes](auto) {
            return flow::identityAdd(printer, user, password, minutes);
        });
    // No result, or a result with an empty message, shows no box at all.
    if (outcome && !outcome->message.isEmpty())
        ShowMessageBoxOk(outcome->message);
}
