/*
 * Manages named watermark definitions (name, text, size), lets the user choose which one the
 * selected printer uses, and shows a preview picture. Two modes share one area of the page: list
 * mode shows the list and the 新建, 编辑, 删除 and 确认 buttons, and edit mode shows the name, text and
 * size fields with 取消 and 确认; ShowList and ShowEdit switch between them and retitle and resize the
 * group box. Row 0 of the list is always the no-watermark choice. The other rows keep the
 * definition name under Qt::UserRole and are matched by name against m_listWatermarkInfo, which
 * the list and change flows replace after each success. editIndex is -1 while a definition is
 * being created and otherwise indexes the one being edited, whose stored values editInfo holds.
 * Preview requests carry the current clear count, and pictures that come back with an older count
 * are dropped.
 */
#include "pages/watermarkform.h"

#include "core/language.h"
#include "core/messages.h"
#include "core/printable.h"
#include "core/ui/keyboard.h"
#include "core/ui/waitingbox.h"
#include "pages/watermarkpreview.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>

namespace {

const char c_szTitle[] = QT_TRANSLATE_NOOP("zorvex", "水印设置");
const char c_szNoWatermark[] = QT_TRANSLATE_NOOP("zorvex", "无");
const char c_szListFrame[] = QT_TRANSLATE_NOOP("zorvex", "水印列表");
const char c_szEditFrame[] = QT_TRANSLATE_NOOP("zorvex", "编辑");

const char c_szCannotEdit[] = QT_TRANSLATE_NOOP("zorvex", "无法编辑该选项");
const char c_szCannotDelete[] = QT_TRANSLATE_NOOP("zorvex", "无法删除该选项");
const char c_szSelectWatermark[] = QT_TRANSLATE_NOOP("zorvex", "请选择一个水印进行操作！");

// The name and text limits are enforced by the line edits' maximum lengths.
constexpr int c_iNameMaxLength = 16;
constexpr int c_iTextMaxLength = 32;
constexpr int c_iSizeInitial = 72;

} // namespace

WatermarkForm::WatermarkForm(QWidget *parent) : BaseForm(parent)
{
    m_pLabelTitle->setText(zorvex::text(c_szTitle));

    // Created first so it stays behind the other widgets.
    m_pGroupBox = new QGroupBox(this);
    m_pGroupBox->setObjectName(QStringLiteral("groupBox"));
    m_pGroupBox->move(10, 75);
    m_pGroupBox->lower();

    m_pListWidget = new QListWidget(this);
    m_pListWidget->setObjectName(QStringLiteral("listWidget"));
    m_pListWidget->resize(250, 200);
    m_pListWidget->move(15, 100);

    // The texts come through QT_TRANSLATE_NOOP under the WatermarkForm context, which is the same
    // context tr uses here, so the recorded strings get translated.
    auto makeButton = [this](const char *text, const char *objectName, int x, int y) {
        auto *button = new QPushButton(tr(text), this);
        button->setObjectName(QString::fromLatin1(objectName));
        button->resize(70, 26);
        button->move(x, y);
        return button;
    };
    m_pButtonNew = makeButton(QT_TRANSLATE_NOOP("WatermarkForm", "新建"), "buttonNew", 15, 310);
    m_pButtonEdit = makeButton(QT_TRANSLATE_NOOP("WatermarkForm", "编辑"), "buttonEdit", 105, 310);
    m_pButtonDelete = makeButton(QT_TRANSLATE_NOOP("WatermarkForm", "删除"), "buttonDelete", 195, 310);
    m_pButtonSet = makeButton(QT_TRANSLATE_NOOP("WatermarkForm", "确认"), "buttonSet", 285, 310);

    auto makeCaption = [this](const char *text, int y) {
        auto *label = new QLabel(tr(text), this);
        label->resize(50, 18);
        label->move(35, y);
        return label;
    };
    m_pLabelName = makeCaption(QT_TRANSLATE_NOOP("WatermarkForm", "名称："), 100);
    m_pLineEditName = new QLineEdit(this);
    m_pLineEditName->setObjectName(QStringLiteral("lineEditName"));
    m_pLineEditName->setMaxLength(c_iNameMaxLength);
    m_pLineEditName->resize(150, 20);
    m_pLineEditName->move(85, 100);
    zorvex::nameByLabel(m_pLabelName, m_pLineEditName);

    m_pLabelText = makeCaption(QT_TRANSLATE_NOOP("WatermarkForm", "内容："), 140);
    m_pLineEditText = new QLineEdit(this);
    m_pLineEditText->setObjectName(QStringLiteral("lineEditText"));
    m_pLineEditText->setMaxLength(c_iTextMaxLength);
    m_pLineEditText->resize(150, 20);
    m_pLineEditText->move(85, 140);
    zorvex::nameByLabel(m_pLabelText, m_pLineEditText);

    m_pLabelSize = makeCaption(QT_TRANSLATE_NOOP("WatermarkForm", "大小："), 180);
    m_pSpinBoxSize = new QSpinBox(this);
    m_pSpinBoxSize->setObjectName(QStringLiteral("spinBoxSize"));
    m_pSpinBoxSize->setRange(flow::c_iWatermarkSizeMin, flow::c_iWatermarkSizeMax);
    m_pSpinBoxSize->setSingleStep(1);
    // This value is set before valueChanged is connected, so it requests no preview. ShowEdit
    // later replaces it with editInfo.size.
    m_pSpinBoxSize->setValue(c_iSizeInitial);
    m_pSpinBoxSize->resize(150, 20);
    m_pSpinBoxSize->move(85, 180);
    zorvex::nameByLabel(m_pLabelSize, m_pSpinBoxSize);

    m_pButtonEditCancel = makeButton(QT_TRANSLATE_NOOP("WatermarkForm", "取消"), "buttonEditCancel", 35, 220);
    m_pButtonEditSet = makeButton(QT_TRANSLATE_NOOP("WatermarkForm", "确认"), "buttonEditSet", 135, 220);

    m_pLabelPreview = new QLabel(this);
    m_pLabelPreview->setObjectName(QStringLiteral("labelPreview"));
    // The label and the preview renderer are given the same width and height. Scaled contents
    // stretch any picture of a different size to fit the label.
    m_pLabelPreview->resize(c_iPreviewWidth, c_iPreviewHeight);
    m_pLabelPreview->setScaledContents(true);
    m_pLabelPreview->setAlignment(Qt::AlignCenter);
    m_pLabelPreview->setAutoFillBackground(true);
    QPalette palette = m_pLabelPreview->palette();
    palette.setColor(QPalette::All, QPalette::Window, Qt::white);
    m_pLabelPreview->setPalette(palette);

    connect(m_pListWidget, SIGNAL(currentRowChanged(int)), this, SLOT(OnListWidgetSelectChanged(int)));
    connect(m_pButtonNew, SIGNAL(clicked()), this, SLOT(OnButtonNewClicked()));
    connect(m_pButtonEdit, SIGNAL(clicked()), this, SLOT(OnButtonEditClicked()));
    connect(m_pButtonDelete, SIGNAL(clicked()), this, SLOT(OnButtonDeleteClicked()));
    connect(m_pButtonSet, SIGNAL(clicked()), this, SLOT(OnButtonSetClicked()));
    connect(m_pLineEditText, SIGNAL(editingFinished()), this, SLOT(OnLineEditTextFinished()));
    // valueChanged fires on every step or keystroke. OnSpinBoxSizeFinished drops values equal to
    // the last recorded size.
    connect(m_pSpinBoxSize, SIGNAL(valueChanged(int)), this, SLOT(OnSpinBoxSizeFinished(int)));
    connect(m_pButtonEditCancel, SIGNAL(clicked()), this, SLOT(OnButtonEditCancelClicked()));
    // A string-based connection must spell the slot exactly as it is declared, including this slot
    // name; otherwise nothing is connected.
    connect(m_pButtonEditSet, SIGNAL(clicked()), this, SLOT(OnButtonEditSetlicked()));
    m_pPreview = new WatermarkPreview(c_iPreviewWidth, c_iPreviewHeight, this);
    // ready hands back the picture together with the clear count its request carried, for the
    // check in UpdateImageLabel.
    connect(m_pPreview, &WatermarkPreview::ready, this, &WatermarkForm::UpdateImageLabel);

    // The list mode's controls, then the edit mode's, which take the same place on the page.
    zorvex::setTabChain({m_pComboBoxDevice, m_pListWidget, m_pButtonNew, m_pButtonEdit, m_pButtonDelete, m_pButtonSet,
                         m_pLineEditName, m_pLineEditText, m_pSpinBoxSize, m_pButtonEditCancel, m_pButtonEditSet,
                         m_pButtonBack});
    zorvex::pressOnEnter(this);

    // editInfo starts as a new default definition, so ShowEdit has values to fill in even before
    // any button is pressed.
    GetInitInfo(editInfo);
    // This must run before the accessible name is set, because ShowList is what sets the group box
    // title that is read there.
    ShowList();
    // The list is framed by the list mode's title.
    m_pListWidget->setAccessibleName(m_pGroupBox->title());
}

// The preview worker, a child, waits for its task when it is destroyed with the page.
WatermarkForm::~WatermarkForm() = default;

void WatermarkForm::InitForm()
{
    // On each visit the definitions are read again and the rows rebuilt before the printers are
    // refreshed. If the refresh changes the device selection, OnComboBoxDeviceChanged then
    // searches rows that are already current.
    GetWatermarkInfoList();
    RefreshListWidget();
    ShowList();
    RefreshDeviceCombobox();
}

void WatermarkForm::GetInitInfo(stWatermarkInfo &info)
{
    info = flow::watermarkNewDefinition();
}

void WatermarkForm::GetWatermarkInfoList()
{
    // A list that cannot be read shows as empty, without a word; changing it then reports why.
    const std::optional<flow::WatermarkListResult> result = RunFlow<flow::WatermarkListResult>(
        this, zorvex::text(msg::c_szWaitReading), [](auto) { return flow::watermarkList(); });
    // An empty optional, meaning the page went away, also leaves the list empty.
    m_listWatermarkInfo = result ? result->definitions : QList<stWatermarkInfo>();
}

QString WatermarkForm::GetWatermarkSelect(QString printerName)
{
    const std::optional<flow::WatermarkChoiceResult> result = RunFlow<flow::WatermarkChoiceResult>(
        this, zorvex::text(msg::c_szWaitReading), [printerName](auto) { return flow::watermarkChoice(printerName); });
    // An empty name, whether there is no choice, the read failed or the page went away, leads
    // OnComboBoxDeviceChanged to select row 0.
    return result ? result->definitionName : QString();
}

QStringList WatermarkForm::InstalledPrinterNames() const
{
    QStringList printers;
    for (const stPrinterInfo &printer : m_listPrinterInfo)
        printers << printer.Name;
    return printers;
}

void WatermarkForm::SetEditMode(bool edit)
{
    // While editing, the printer cannot be changed, so a device change cannot move the list
    // selection underneath the edit.
    m_pComboBoxDevice->setEnabled(!edit);
    for (QWidget *widget : {static_cast<QWidget *>(m_pListWidget), static_cast<QWidget *>(m_pButtonNew),
                            static_cast<QWidget *>(m_pButtonEdit), static_cast<QWidget *>(m_pButtonDelete),
                            static_cast<QWidget *>(m_pButtonSet)})
        widget->setVisible(!edit);
    for (QWidget *widget : {static_cast<QWidget *>(m_pLabelName), static_cast<QWidget *>(m_pLineEditName),
                            static_cast<QWidget *>(m_pLabelText), static_cast<QWidget *>(m_pLineEditText),
                            static_cast<QWidget *>(m_pLabelSize), static_cast<QWidget *>(m_pSpinBoxSize),
                            static_cast<QWidget *>(m_pButtonEditCancel), static_cast<QWidget *>(m_pButtonEditSet)})
        widget->setVisible(edit);
}

void WatermarkForm::ShowList()
{
    SetEditMode(false);
    // The group box frames the list, which spans x 15 to 265 and y 100 to 300; edit mode shrinks
    // it to 176 high to fit the fields and buttons.
    m_pGroupBox->resize(260, 266);
    m_pGroupBox->setTitle(zorvex::text(c_szListFrame));
    m_pLabelPreview->move(280, 125);
}

void WatermarkForm::ShowEdit()
{
    SetEditMode(true);
    // Recorded before the fields are filled, so filling the size field requests no preview.
    m_strLastEditText = editInfo.text;
    m_iLastEditSize = editInfo.size;
    m_pLineEditName->setText(editInfo.name);
    m_pLineEditText->setText(editInfo.text);
    m_pSpinBoxSize->setValue(editInfo.size);
    m_pGroupBox->resize(260, 176);
    m_pGroupBox->setTitle(zorvex::text(c_szEditFrame));
    m_pLabelPreview->move(280, 100);
}

void WatermarkForm::RefreshListWidget()
{
    m_pListWidget->clear();
    // Row 0 is added before the definitions, so the definition rows start at 1. Every row check in
    // this page relies on that.
    m_pListWidget->addItem(zorvex::text(c_szNoWatermark));
    // The row shows the name with its control characters escaped and keeps the name itself for the lookups.
    for (const stWatermarkInfo &info : qAsConst(m_listWatermarkInfo)) {
        auto *item = new QListWidgetItem(zorvex::escapeControls(info.name), m_pListWidget);
        // Lookups compare this stored name, because the displayed text is escaped and may differ
        // from it.
        item->setData(Qt::UserRole, info.name);
    }
}

QString WatermarkForm::ItemName(int row) const
{
    const QListWidgetItem *item = m_pListWidget->item(row);
    const QVariant name = item->data(Qt::UserRole);
    // Row 0 has no stored name and yields its displayed text. Callers pass rows from 0 up to count
    // - 1.
    return name.isValid() ? name.toString() : item->text();
}

void WatermarkForm::ClearPreview()
{
    m_pLabelPreview->clear();
    m_pLabelPreview->setAccessibleDescription(QString());
    // Bumping the count marks every preview still being rendered as stale. For example, a request
    // tagged 3 followed by a clear that raises the count to 4 means the picture tagged 3 is
    // dropped when it arrives.
    ++m_uPreviewClears;
}

void WatermarkForm::OnComboBoxDeviceChanged(int index)
{
    // An index outside the printer list, such as -1 when the combo box empties, changes nothing.
    if (index < 0 || index >= m_listPrinterInfo.size())
        return;
    const QString choice = GetWatermarkSelect(m_listPrinterInfo.at(index).Name);
    // Row 0 is used when the printer has no choice or its choice matches no row.
    int row = 0;
    if (!choice.isEmpty()) {
        for (int i = 0; i < m_pListWidget->count(); ++i) {
            if (ItemName(i) == choice) {
                row = i;
                break;
            }
        }
    }
    // A change of row emits currentRowChanged, which updates the preview through
    // OnListWidgetSelectChanged.
    m_pListWidget->setCurrentRow(row);
}

void WatermarkForm::OnListWidgetSelectChanged(int row)
{
    // Row 0 (no watermark) and -1 (no selection) clear the preview. A name found in no definition
    // leaves the preview as it is.
    if (row < 1 || row >= m_pListWidget->count()) {
        ClearPreview();
        return;
    }
    const QString name = ItemName(row);
    for (const stWatermarkInfo &info : qAsConst(m_listWatermarkInfo)) {
        if (info.name == name) {
            ShowPreview(info);
            return;
        }
    }
}

void WatermarkForm::OnButtonNewClicked()
{
    // -1 marks a creation, so 确认 adds a definition instead of editing one.
    editIndex = -1;
    GetInitInfo(editInfo);
    // The list row's picture is cleared, because a new definition has nothing to show until its
    // text or size is changed.
    ClearPreview();
    ShowEdit();
}

void WatermarkForm::OnButtonEditClicked()
{
    const int row = m_pListWidget->currentRow();
    if (row < 1 || row >= m_pListWidget->count()) {
        ShowMessageBoxOk(zorvex::text(c_szCannotEdit));
        return;
    }
    const QString name = ItemName(row);
    // A name that matches no definition does nothing and shows no message.
    for (int i = 0; i < m_listWatermarkInfo.size(); ++i) {
        if (m_listWatermarkInfo.at(i).name == name) {
            editIndex = i;
            editInfo = m_listWatermarkInfo.at(i);
            ShowEdit();
            return;
        }
    }
}

void WatermarkForm::OnButtonDeleteClicked()
{
    const int row = m_pListWidget->currentRow();
    if (row < 1 || row >= m_pListWidget->count()) {
        ShowMessageBoxOk(zorvex::text(c_szCannotDelete));
        return;
    }
    const QString name = ItemName(row);
    // The names of all listed printers go to the removal flow together with the definition name.
    const QStringList printers = InstalledPrinterNames();
    const std::optional<flow::WatermarkListResult> result =
        RunFlow<flow::WatermarkListResult>(this, zorvex::text(msg::c_szWaitWriting),
                                           [name, printers](auto) { return flow::watermarkRemove(name, printers); });
    if (!result)
        return;
    if (!result->ok()) {
        ShowMessageBoxOk(result->outcome.message);
        return;
    }
    // Only a successful removal replaces the list, taking the definitions the flow returns.
    m_listWatermarkInfo = result->definitions;
    RefreshListWidget();
}

void WatermarkForm::OnButtonSetClicked()
{
    stPrinterInfo printer;
    if (!GetSelectedPrinter(printer))
        return;
    const flow::Outcome support = flow::watermarkPrinterCheck(printer);
    if (!support.ok()) {
        ShowMessageBoxOk(support.message);
        return;
    }
    const int row = m_pListWidget->currentRow();
    // Unlike editing and deleting, row 0 is accepted here.
    if (row < 0 || row >= m_pListWidget->count()) {
        ShowMessageBoxOk(zorvex::text(c_szSelectWatermark));
        return;
    }
    // Row 0 is the choice of no watermark.
    const QString name = row >= 1 ? ItemName(row) : QString();
    const std::optional<flow::Outcome> outcome = RunFlow<flow::Outcome>(
        this, zorvex::text(msg::c_szWaitWriting), [printer, name](auto) { return flow::watermarkUse(printer, name); });
    // Nothing is shown when the page went away or the flow gave no message.
    if (outcome && !outcome->message.isEmpty())
        ShowMessageBoxOk(outcome->message);
}

void WatermarkForm::OnButtonEditCancelClicked()
{
    ShowList();
    // After a cancelled creation, the preview cleared on 新建 is requested again for the row still
    // selected in the list.
    if (editIndex < 0)
        OnListWidgetSelectChanged(m_pListWidget->currentRow());
}

void WatermarkForm::OnButtonEditSetlicked()
{
    const QString name = m_pLineEditName->text();
    const QString text = m_pLineEditText->text();
    const int size = m_pSpinBoxSize->value();
    const bool creating = editIndex < 0;
    // A creation is always written, while an edit whose three fields match editInfo is not.
    if (!creating && name == editInfo.name && text == editInfo.text && size == editInfo.size) {
        ShowList(); // nothing changed: nothing is written
        return;
    }

    // The copy keeps every field of editInfo apart from the three taken from the edit controls.
    stWatermarkInfo changed = editInfo;
    changed.name = name;
    changed.text = text;
    changed.size = size;
    // The old name identifies the definition to the edit flow, because the name itself may have
    // been changed.
    const QString oldName = editInfo.name;
    const std::optional<flow::WatermarkListResult> result = RunFlow<flow::WatermarkListResult>(
        this, zorvex::text(msg::c_szWaitWriting), [creating, changed, oldName](auto) {
            return creating ? flow::watermarkAdd(changed)
                            : flow::watermarkEdit(oldName, changed.name, changed.text, changed.size);
        });
    if (!result)
        return;
    if (!result->ok()) {
        // The fields stay as typed, so the user can mend them or cancel.
        ShowMessageBoxOk(result->outcome.message);
        return;
    }
    // editInfo takes the written values only after the flow succeeds.
    editInfo.name = name;
    editInfo.text = text;
    editInfo.size = size;
    m_listWatermarkInfo = result->definitions;
    RefreshListWidget();
    ShowList();
}

void WatermarkForm::OnLineEditTextFinished()
{
    const QString text = m_pLineEditText->text();
    // editingFinished also fires on Enter or on losing focus with unchanged text, and the
    // comparison keeps that from requesting the same preview again.
    if (text == m_strLastEditText)
        return;
    m_strLastEditText = text;
    PreviewEdit();
}

void WatermarkForm::OnSpinBoxSizeFinished(int value)
{
    // ShowEdit records the size before filling the spin box, so filling it returns here without
    // requesting a preview.
    if (value == m_iLastEditSize)
        return;
    m_iLastEditSize = value;
    PreviewEdit();
}

void WatermarkForm::PreviewEdit()
{
    // The preview uses the last recorded text and size, not what the text field holds right now,
    // and takes every other field from editInfo.
    stWatermarkInfo info = editInfo;
    info.text = m_strLastEditText;
    info.size = m_iLastEditSize;
    ShowPreview(info);
}

void WatermarkForm::ShowPreview(const WatermarkForm::stWatermarkInfo &info)
{
    // The request is tagged with the current clear count. The accessible description then reads,
    // for text ABC and size 72, the text caption, ABC, a space, the size caption and 72.
    m_pPreview->request(info, m_uPreviewClears);
    // What the picture shows, in the words of the edit mode's captions.
    m_pLabelPreview->setAccessibleDescription(m_pLabelText->text() + info.text + QLatin1Char(' ') +
                                              m_pLabelSize->text() + QString::number(info.size));
}

void WatermarkForm::UpdateImageLabel(const QImage &picture, quint64 clears)
{
    // A picture requested before the label was last cleared belongs to a row no longer shown.
    if (clears != m_uPreviewClears)
        return;
    // Only a picture tagged with the current clear count reaches the label.
    m_pLabelPreview->setPixmap(QPixmap::fromImage(picture));
}
