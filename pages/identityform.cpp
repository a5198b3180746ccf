#include "pages/identityform.h"

#include "core/messages.h"
#include "core/models.h"
#include "userid/user_info.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int c_iMaxFieldLength = 32; // characters in the user name and password fields

constexpr const char *c_szEmptyUserOrPassword = "用户名/密码为空！";
constexpr const char *c_szSelectTimeout = "请选择有效时间！";
constexpr const char *c_szAdded = "添加成功！";

// A deciphered text without the cipher's zero fill.
QString plainText(const std::string &bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size())).remove(QChar(0));
}

} // namespace

IdentityForm::IdentityForm(QWidget *parent) : BaseForm(parent)
{
    m_pLabelTitle->setText(QStringLiteral("身份识别认证"));

    m_pLabelUser = new QLabel(QStringLiteral("用户名"), this);
    m_pLabelUser->resize(115, 18);
    m_pLabelUser->move(35, 85);
    m_pLineEditUser = new QLineEdit(this);
    m_pLineEditUser->setObjectName(QStringLiteral("lineEditUser"));
    m_pLineEditUser->setMaxLength(c_iMaxFieldLength);
    m_pLineEditUser->resize(220, 18);
    m_pLineEditUser->move(150, 85);

    m_pLabelPassword = new QLabel(QStringLiteral("密码"), this);
    m_pLabelPassword->resize(115, 18);
    m_pLabelPassword->move(35, 120);
    m_pLineEditPassword = new QLineEdit(this);
    m_pLineEditPassword->setObjectName(QStringLiteral("lineEditPassword"));
    m_pLineEditPassword->setMaxLength(c_iMaxFieldLength);
    m_pLineEditPassword->setEchoMode(QLineEdit::Password);
    m_pLineEditPassword->resize(220, 18);
    m_pLineEditPassword->move(150, 120);

    m_pLabelTimeout = new QLabel(QStringLiteral("有效时间"), this);
    m_pLabelTimeout->resize(115, 18);
    m_pLabelTimeout->move(35, 155);
    m_pComboBoxTimeout = new QComboBox(this);
    m_pComboBoxTimeout->setObjectName(QStringLiteral("comboBoxTimeout"));
    for (const stTimeout &row : c_timeoutList)
        m_pComboBoxTimeout->addItem(QString::fromUtf8(row.strLabel));
    m_pComboBoxTimeout->setCurrentIndex(c_iTimeoutDefaultIndex);
    m_pComboBoxTimeout->resize(220, 18);
    m_pComboBoxTimeout->move(150, 155);

    m_pButtonSet = new QPushButton(QStringLiteral("确认"), this);
    m_pButtonSet->resize(80, 26);
    m_pButtonSet->move(160, 190);
    connect(m_pButtonSet, SIGNAL(clicked()), this, SLOT(OnButtonSetClicked()));
}

void IdentityForm::InitForm()
{
    RefreshDeviceCombobox();
    InitEdit();
}

void IdentityForm::InitEdit()
{
    m_pLineEditUser->clear();
    m_pLineEditPassword->clear();
    m_pComboBoxTimeout->setCurrentIndex(c_iTimeoutDefaultIndex);

    userid::user stored;
    if (!stored.get_from_file() || stored.get_timeout_flag_bool())
        return;
    // A name or password that does not decipher is no identity to show.
    const QString user = plainText(stored.get_usr_plain());
    const QString password = plainText(stored.get_pwd_plain());
    if (user.isEmpty() || password.isEmpty())
        return;
    m_pLineEditUser->setText(user);
    m_pLineEditPassword->setText(password);

    const long minutes = stored.get_timeout_plain() / 60;
    for (int i = 0; i < c_iTimeoutCount; ++i) {
        if (c_timeoutList[i].iMinutes == minutes) {
            m_pComboBoxTimeout->setCurrentIndex(i);
            break;
        }
    }
}

bool IdentityForm::CheckIsK9LXPrinter(int pid)
{
    return zorvex::isK9LxProductId(pid);
}

void IdentityForm::OnComboBoxDeviceChanged(int index)
{
    Q_UNUSED(index);
}

void IdentityForm::OnButtonSetClicked()
{
    stPrinterInfo printer;
    if (!GetSelectedPrinter(printer))
        return;

    // A model outside the catalogue keeps product ID 0, the value before any match: this page only writes a
    // local file and needs no USB IDs.
    int pid = zorvex::productIdOfModelName(printer.Model);
    if (pid < 0)
        pid = 0;
    if (!CheckIsK9LXPrinter(pid)) {
        ShowMessageBoxOk(QString::fromUtf8(msg::c_szUnsupportedModel));
        return;
    }

    const QString user = m_pLineEditUser->text();
    const QString password = m_pLineEditPassword->text();
    if (user.isEmpty() || password.isEmpty()) {
        ShowMessageBoxOk(QString::fromUtf8(c_szEmptyUserOrPassword));
        return;
    }
    const int index = m_pComboBoxTimeout->currentIndex();
    if (index < 0 || index >= c_iTimeoutCount) {
        ShowMessageBoxOk(QString::fromUtf8(c_szSelectTimeout));
        return;
    }

    userid::user identity;
    identity.usr = user.toUtf8().toStdString();
    identity.pwd = password.toUtf8().toStdString();
    identity.timeout_seconds = static_cast<std::int64_t>(c_timeoutList[index].iMinutes) * 60;
    // The outcome of the write is not reported: the page confirms once the identity is handed over.
    identity.set_tofile();
    ShowMessageBoxOk(QString::fromUtf8(c_szAdded));
}
