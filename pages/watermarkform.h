#pragma once

#include "core/baseform.h"
#include "watermark/watermarkinfo.h"

#include <QImage>
#include <QList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;

// Watermark page: the list of watermark definitions (create, edit, delete), a live preview rendered off the
// GUI thread, and the choice of one definition, or none, for the selected printer. The page reads its fields and
// shows outcomes; the definitions and choices are kept by the watermark flows.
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
    // The page the preview is rendered on, in pixels.
    static constexpr unsigned c_uPreviewPageWidth = 4768;
    static constexpr unsigned c_uPreviewPageHeight = 6824;

    // Storage of the definitions and of the per-printer choice.
    static void GetInitInfo(stWatermarkInfo &info);
    void GetWatermarkInfoList();
    void SaveWatermarkInfo();
    QString GetWatermarkSelect(QString printerName);
    void SaveWatermarkSelect(QString printerName, stWatermarkInfo info);

signals:
    // Emitted by the preview worker when a rendered picture waits in the hand-over slot.
    void SgnPreviewReady();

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
    void OnPreviewReady();

protected:
    void ShowList();
    void ShowEdit();
    void RefreshListWidget();
    // Requests a preview; the newest request replaces one still waiting.
    virtual void ShowPreview(const WatermarkForm::stWatermarkInfo &info);
    // The preview task, run on a worker of the global thread pool.
    void UpdateImageLabel();
    bool CheckIsK9LXPrinter(int pid);
    QStringList InstalledPrinterNames() const;
    void ClearPreview();
    // The definition name of a row of the list (the row shows it escaped).
    QString ItemName(int row) const;

    QList<stWatermarkInfo> m_listWatermarkInfo;
    int editIndex = -1;
    stWatermarkInfo editInfo;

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

    // Bumped whenever the preview label is cleared, so a picture of an earlier request cannot reappear.
    quint64 m_uPreviewClears = 0;
};
