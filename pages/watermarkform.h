#pragma once

#include "core/ui/baseform.h"
#include "flows/watermarkflow.h"

#include <QImage>
#include <QList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class WatermarkPreview;

// Watermark page: the list of watermark definitions (create, edit, delete), a live preview rendered off the
// GUI thread by the page's preview worker, and the choice of one definition, or none, for the selected printer.
// The page reads its fields and shows outcomes; the definitions and choices are kept by the watermark flows, run
// off the GUI thread like every flow.
class WatermarkForm : public BaseForm
{
    Q_OBJECT

public:
    using stWatermarkInfo = Water::stWatermarkInfo;

    explicit WatermarkForm(QWidget *parent = nullptr);
    ~WatermarkForm() override;

    void InitForm() override;

    // Size of the preview label; the rendered page is reduced to it on the worker.
    static constexpr int c_iPreviewWidth = 105;
    static constexpr int c_iPreviewHeight = 149;

    // Fixed name. A new definition's defaults (the watermark flows' own).
    static void GetInitInfo(stWatermarkInfo &info);
    // Reads the definitions through the list flow (an unreadable list shows as empty).
    void GetWatermarkInfoList();
    // The definition chosen for a printer, read through the choice flow.
    QString GetWatermarkSelect(QString printerName);

protected slots:
    void OnComboBoxDeviceChanged(int index) override;
    void OnListWidgetSelectChanged(int row);
    void OnButtonNewClicked();
    void OnButtonEditClicked();
    void OnButtonDeleteClicked();
    void OnButtonSetClicked();
    void OnButtonEditCancelClicked();
    void OnButtonEditSetlicked();
    void OnLineEditTextFinished();
    void OnSpinBoxSizeFinished(int value);

private slots:
    // Fixed name. Shows a picture of the preview worker unless the label was cleared after it was requested.
    void UpdateImageLabel(const QImage &picture, quint64 clears);

protected:
    void ShowList();
    void ShowEdit();
    void RefreshListWidget();
    // Shows the widgets of one mode and hides those of the other.
    void SetEditMode(bool edit);
    // Requests a preview; the newest request replaces one still waiting.
    virtual void ShowPreview(const WatermarkForm::stWatermarkInfo &info);
    QStringList InstalledPrinterNames() const;
    void ClearPreview();
    // The definition name of a row of the list (the row shows it escaped).
    QString ItemName(int row) const;
    // Requests a preview of editInfo with the text and size last previewed in edit mode.
    void PreviewEdit();

    QList<stWatermarkInfo> m_listWatermarkInfo;
    // The definition being edited and its index in the list (-1: a new one).
    int editIndex = -1;
    stWatermarkInfo editInfo;
    // The text and size last previewed in edit mode, so that a field left unchanged requests no preview.
    QString m_strLastEditText;
    int32_t m_iLastEditSize = 0;

    QGroupBox *m_pGroupBox;
    QListWidget *m_pListWidget;
    QPushButton *m_pButtonNew;
    QPushButton *m_pButtonEdit;
    QPushButton *m_pButtonDelete;
    QPushButton *m_pButtonSet;
    QLabel *m_pLabelName;
    QLineEdit *m_pLineEditName;
    QLabel *m_pLabelText;
    QLineEdit *m_pLineEditText;
    QLabel *m_pLabelSize;
    QSpinBox *m_pSpinBoxSize;
    QPushButton *m_pButtonEditCancel;
    QPushButton *m_pButtonEditSet;
    QLabel *m_pLabelPreview;

    WatermarkPreview *m_pPreview;
    // Bumped whenever the preview label is cleared, so a picture of an earlier request cannot reappear.
    quint64 m_uPreviewClears = 0;
};
