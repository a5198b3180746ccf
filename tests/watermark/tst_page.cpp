/*
 * Tests the watermark page widget end to end: its list and edit modes, the message boxes it shows,
 * writing each printer's choice and the asynchronous preview. ProbeForm subclasses the form to
 * reach its widgets and to intercept ShowPreview. It records each request and renders only when
 * asked to, so most tests just count requests, while the preview tests let real rendering run in
 * the global thread pool. Before each test, init gives a fresh prefix with a watermark directory
 * and a printer list holding a catalogue-model printer "office" at index 0 and another printer
 * "home" at index 1. MessageBoxAnswerer answers and records the boxes whose texts the tests
 * compare, and files are then checked by content, existence and inode.
 */
#include "pages/watermarkform.h"
#include "watermark/watermark.h"
#include "watermark/watermarkpicture.h"
#include "tests/support/printers.h"
#include "tests/support/watermarks.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/testprefix.h"
#include "core/safefile.h"
#include "tests/support/greypicture.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QThreadPool>
#include <QtTest>

#include <sys/stat.h>

using Info = WatermarkForm::stWatermarkInfo;

using testsupport::watermarkDefinition;
using testsupport::watermarkNames;

namespace {

// One printer of a catalogue model ("office") and one of a model outside it ("home").
const QByteArray c_printers =
    testsupport::printerListIni({testsupport::usbPrinter("office", "QV TQ-101", "usb://Zorvex/TQ-101?serial=1"),
                                 testsupport::usbPrinter("home", "Other 9", "usb://Other/9?serial=2")});

// Gives the tests the page's widgets and records every preview request; real rendering only on demand.
class ProbeForm : public WatermarkForm
{
public:
    // By default requests are only recorded; pass true to also run the form's real preview
    // rendering.
    explicit ProbeForm(bool render = false) : m_render(render) {}

    // Every definition passed to ShowPreview, in call order; tests clear it or count how it grows.
    QList<Info> requests;

    QListWidget *list() const { return m_pListWidget; }
    QLineEdit *nameEdit() const { return m_pLineEditName; }
    QLineEdit *textEdit() const { return m_pLineEditText; }
    QSpinBox *sizeBox() const { return m_pSpinBoxSize; }
    QComboBox *combo() const { return m_pComboBoxDevice; }
    QGroupBox *frame() const { return m_pGroupBox; }
    QLabel *preview() const { return m_pLabelPreview; }
    // Buttons are found by object name, so the tests depend on the names the form gives them.
    QPushButton *button(const char *name) const { return findChild<QPushButton *>(QLatin1String(name)); }
    const QList<Info> &definitions() const { return m_listWatermarkInfo; }
    // The page counts as in edit mode when the list is hidden and the name field shown;
    // isVisibleTo works even though the page is never shown on screen.
    bool inEditMode() const { return !m_pListWidget->isVisibleTo(this) && m_pLineEditName->isVisibleTo(this); }

    QStringList rows() const
    {
        QStringList rows;
        for (int i = 0; i < m_pListWidget->count(); ++i)
            rows << m_pListWidget->item(i)->text();
        return rows;
    }

protected:
    // The request is recorded before any rendering, so it is counted whether or not m_render is
    // set.
    void ShowPreview(const Info &info) override
    {
        requests << info;
        if (m_render)
            WatermarkForm::ShowPreview(info);
    }

private:
    bool m_render;
};

// The file's inode: a replaced file has a new one.
quint64 fileId(const QString &path)
{
    struct stat st;
    // Returns 0 when stat fails, for example after the directory was removed.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// The picture the preview label should show for a definition.
QImage expectedPicture(const Info &info)
{
    // Renders synchronously along the page's own path: configure, preview at the flow's page size,
    // then scale down to the form's preview size.
    Water::CWatermark watermark;
    Water::ConfigureWatermark(watermark, info);
    Water::CWaterImage page;
    // A failed preview yields a null image, which the tests treat as no picture.
    if (!watermark.preview(page, flow::c_uWatermarkPageWidth, flow::c_uWatermarkPageHeight))
        return QImage();
    return testsupport::imageOf(
        Water::PreviewPicture(page, WatermarkForm::c_iPreviewWidth, WatermarkForm::c_iPreviewHeight));
}

QImage shownPicture(const QLabel *label)
{
    // Taking the pixmap by value gives a null pixmap when the label shows nothing.
    const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
    if (pixmap.isNull())
        return QImage();
    // Conversion to 8-bit greyscale makes the label's pixmap comparable with the expected picture.
    return pixmap.toImage().convertToFormat(QImage::Format_Grayscale8);
}

// Lets every preview task finish and delivers what they posted to the GUI thread.
void settlePreviews()
{
    // Waits up to two minutes for every render task; only after that are the results they posted
    // delivered, so none posted late is missed.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(120000));
    QCoreApplication::sendPostedEvents();
}

} // namespace

// The watermark page: list and edit modes, its messages, the choice per printer and the live preview.
class TestWatermarkPage : public QObject
{
    Q_OBJECT

private:
    QString m_wmDir;

    // Row 0 is the no-watermark entry, so stored definition i sits at row i + 1.
    void clickEdit(ProbeForm &page, int row)
    {
        page.list()->setCurrentRow(row);
        page.button("buttonEdit")->click();
    }

    // The size defaults to 72, the value a new definition starts with.
    void typeDefinition(ProbeForm &page, const QString &name, const QString &text, int size = 72)
    {
        page.nameEdit()->setText(name);
        page.textEdit()->setText(text);
        page.sizeBox()->setValue(size);
        page.button("buttonEditSet")->click();
    }

private slots:
    void init()
    {
        m_wmDir = testsupport::freshInstallPrefix() + QStringLiteral("watermark");
        QVERIFY(QDir().mkpath(m_wmDir));
        // Each test starts with the same two printers; setRefusals overwrites this list for its
        // rows.
        testsupport::writePrinterList(c_printers);
    }

    void freshInstallationSetsNoWatermark()
    {
        ProbeForm page;
        page.InitForm();
        // With no list file only the no-watermark row exists.
        QCOMPARE(page.rows(), QStringList{QString::fromUtf8("无")});
        QCOMPARE(page.list()->currentRow(), 0); // the first printer's empty choice
        page.combo()->setCurrentIndex(1);       // "home": its model is outside the catalogue
        testsupport::MessageBoxAnswerer answerer;
        page.button("buttonSet")->click();
        QCOMPARE(answerer.onlyText(), QString::fromUtf8("设置成功！"));
        QCOMPARE(answerer.seen().first().title, QString::fromUtf8("Zorvex激光打印工具"));
        QSettings settings(m_wmDir + "/printer_cfg.ini", QSettings::IniFormat);
        QVERIFY(settings.contains("Printer/home"));
        // Choosing the first row records the printer with an empty value instead of leaving it
        // out.
        QCOMPARE(settings.value("Printer/home").toString(), QString());
    }

    void setRefusals_data()
    {
        QTest::addColumn<QByteArray>("printers");
        QTest::addColumn<int>("printer");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("message");
        QTest::newRow("catalogue model") << c_printers << 0 << 0 << QString::fromUtf8("不支持该打印机型号！");
        // An empty printer list leaves the combo box with no entry, so index -1 selects no
        // printer.
        QTest::newRow("no printer") << QByteArray() << -1 << 0 << QString::fromUtf8("请选择一个打印机进行操作！");
        QTest::newRow("no row") << c_printers << 1 << -1 << QString::fromUtf8("请选择一个水印进行操作！");
    }
    void setRefusals()
    {
        QFETCH(QByteArray, printers);
        QFETCH(int, printer);
        QFETCH(int, row);
        QFETCH(QString, message);
        testsupport::writePrinterList(printers);
        ProbeForm page;
        page.InitForm();
        page.combo()->setCurrentIndex(printer);
        page.list()->setCurrentRow(row);
        testsupport::MessageBoxAnswerer answerer;
        page.button("buttonSet")->click();
        QCOMPARE(answerer.onlyText(), message);
        // A refused set writes no choice file.
        QVERIFY(!QFile::exists(m_wmDir + "/printer_cfg.ini"));
    }

    // A name with control characters (a file edited by hand) shows escaped, and the row still finds its
    // definition: editing shows the name itself.
    void controlCharactersShowEscaped()
    {
        QFile file(m_wmDir + "/list.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[1]\nname=\"a\x1b]0;t\x07\"\ntext=T\n"); // quoted: an unquoted ';' starts a comment
        file.close();
        ProbeForm page;
        page.InitForm();
        // The control characters are shown as backslash-x hex escapes, while the edit field gets
        // the raw name back.
        QCOMPARE(page.rows(), QStringList({QString::fromUtf8("无"), "a\\x1b]0;t\\x07"}));
        clickEdit(page, 1);
        QVERIFY(page.inEditMode());
        QCOMPARE(page.nameEdit()->text(), QString("a\x1b]0;t\x07"));
    }

    void createDefinition()
    {
        ProbeForm page;
        page.InitForm();
        page.button("buttonNew")->click();
        QVERIFY(page.inEditMode());
        // The printer combo box is disabled while a definition is being edited.
        QVERIFY(!page.combo()->isEnabled());
        QVERIFY(page.nameEdit()->text().isEmpty() && page.textEdit()->text().isEmpty());
        QCOMPARE(page.sizeBox()->value(), 72);
        QCOMPARE(page.frame()->title(), QString::fromUtf8("编辑"));

        typeDefinition(page, QString::fromUtf8("机密"), QString::fromUtf8("内部资料"), 40);
        QVERIFY(!page.inEditMode());
        QVERIFY(page.combo()->isEnabled());
        QCOMPARE(page.frame()->title(), QString::fromUtf8("水印列表"));
        QCOMPARE(page.rows(), QStringList({QString::fromUtf8("无"), QString::fromUtf8("机密")}));
        // After saving, the page is back in list mode with no row selected.
        QCOMPARE(page.list()->currentRow(), -1);

        // Written through at once, with the defaults the page cannot change.
        const QList<Info> stored = Water::ReadWatermarkInfoList();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].text, QString::fromUtf8("内部资料"));
        QCOMPARE(stored[0].size, 40);
        // Font, angle and density are not editable on the page; a new definition stores these
        // fixed values.
        QCOMPARE(stored[0].font, QString::fromUtf8("宋体"));
        QCOMPARE(stored[0].angle, 45);
        QCOMPARE(stored[0].density, 10);
    }

    void confirmRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty text") << "new"
                                    << "" << QString::fromUtf8("数据无效");
        QTest::newRow("empty name") << ""
                                    << "T" << QString::fromUtf8("数据无效");
        QTest::newRow("name taken") << "taken"
                                    << "T" << QString::fromUtf8("名称重复");
    }
    void confirmRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // "taken" is stored, so the third row clashes on its name.
        Water::WriteWatermarkInfoList({watermarkDefinition("taken", "X")});
        ProbeForm page;
        page.InitForm();
        page.button("buttonNew")->click();
        testsupport::MessageBoxAnswerer answerer;
        typeDefinition(page, name, text, 50);
        QCOMPARE(answerer.onlyText(), message);
        // A refused confirm stays in edit mode and keeps all three typed values.
        QVERIFY(page.inEditMode());
        QCOMPARE(page.nameEdit()->text(), name);
        QCOMPARE(page.textEdit()->text(), text);
        QCOMPARE(page.sizeBox()->value(), 50);
        QCOMPARE(watermarkNames(Water::ReadWatermarkInfoList()), QStringList{"taken"});
    }

    void editDefinition()
    {
        Info a = watermarkDefinition("a", "A text");
        a.angle = -20; // as a hand-edited file may have it
        Water::WriteWatermarkInfoList({a, watermarkDefinition("b", "B text")});
        ProbeForm page;
        page.InitForm();

        // Unchanged: nothing is written (a write would replace the file by a new one).
        clickEdit(page, 1);
        QVERIFY(page.inEditMode());
        QCOMPARE(page.nameEdit()->text(), QStringLiteral("a"));
        // The inode before confirming; an unchanged edit must leave it the same.
        const quint64 inode = fileId(Water::ListIniPath());
        page.button("buttonEditSet")->click();
        QVERIFY(!page.inEditMode());
        QCOMPARE(fileId(Water::ListIniPath()), inode);

        // Its own name is no duplicate; the fields the page does not show keep their values.
        clickEdit(page, 1);
        page.textEdit()->setText(QStringLiteral("new text"));
        testsupport::MessageBoxAnswerer answerer;
        page.button("buttonEditSet")->click();
        // A successful edit shows no message box.
        QVERIFY(answerer.seen().isEmpty());
        const QList<Info> stored = Water::ReadWatermarkInfoList();
        QCOMPARE(watermarkNames(stored), QStringList({"a", "b"}));
        QCOMPARE(stored[0].text, QStringLiteral("new text"));
        QCOMPARE(stored[0].angle, -20);

        // Renaming onto another definition's name is refused.
        clickEdit(page, 2);
        page.nameEdit()->setText(QStringLiteral("a"));
        page.button("buttonEditSet")->click();
        // The answerer keeps every text seen, so the last one is the refusal just shown.
        QCOMPARE(answerer.texts().last(), QString::fromUtf8("名称重复"));
        page.button("buttonEditCancel")->click();
        QVERIFY(!page.inEditMode());
        QCOMPARE(watermarkNames(Water::ReadWatermarkInfoList()), QStringList({"a", "b"}));
    }

    void rowZeroCannotBeEditedOrDeleted_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("edit none") << 0 << QByteArray("buttonEdit") << QString::fromUtf8("无法编辑该选项");
        // With no row selected, the buttons refuse just as they do for the no-watermark row.
        QTest::newRow("edit nothing selected") << -1 << QByteArray("buttonEdit") << QString::fromUtf8("无法编辑该选项");
        QTest::newRow("delete none") << 0 << QByteArray("buttonDelete") << QString::fromUtf8("无法删除该选项");
        QTest::newRow("delete nothing selected")
            << -1 << QByteArray("buttonDelete") << QString::fromUtf8("无法删除该选项");
    }
    void rowZeroCannotBeEditedOrDeleted()
    {
        QFETCH(int, row);
        QFETCH(QByteArray, button);
        QFETCH(QString, message);
        Water::WriteWatermarkInfoList({watermarkDefinition("a", "A")});
        ProbeForm page;
        page.InitForm();
        page.list()->setCurrentRow(row);
        testsupport::MessageBoxAnswerer answerer;
        page.button(button.constData())->click();
        QCOMPARE(answerer.onlyText(), message);
        QVERIFY(!page.inEditMode());
        // The refused buttons leave the definitions held by the page untouched.
        QCOMPARE(page.definitions().size(), 1);
    }

    void deleteRefusedWhileInUse()
    {
        Water::WriteWatermarkInfoList({watermarkDefinition("a", "A"), watermarkDefinition("b", "B")});
        Water::WriteWatermarkSelect(QStringLiteral("gone"), watermarkDefinition("b", "B")); // no longer installed
        ProbeForm page;
        page.InitForm();
        page.combo()->setCurrentIndex(1);
        // Row 1 is "a", so "home" now chooses "a" and "a" is in use.
        page.list()->setCurrentRow(1);
        testsupport::MessageBoxAnswerer answerer;
        page.button("buttonSet")->click();
        QCOMPARE(answerer.texts().last(), QString::fromUtf8("设置成功！"));
        QVERIFY(QFile::exists(m_wmDir + "/home_wm.dat"));

        page.list()->setCurrentRow(1);
        page.button("buttonDelete")->click();
        QCOMPARE(answerer.texts().last(), QString::fromUtf8("一台或多台打印机正在使用该水印方案，无法删除"));
        QCOMPARE(page.definitions().size(), 2);

        // Once "home" prints without a watermark, "a" can go; "b" is chosen only by a removed printer.
        page.list()->setCurrentRow(0);
        page.button("buttonSet")->click();
        QVERIFY(!QFile::exists(m_wmDir + "/home_wm.dat"));
        // After "a" is deleted, "b" moves up to row 1, so the same row is deleted twice.
        page.list()->setCurrentRow(1);
        page.button("buttonDelete")->click();
        page.list()->setCurrentRow(1);
        page.button("buttonDelete")->click();
        // Three texts: the first set, the refusal and the second set; the successful deletions
        // showed no box.
        QCOMPARE(answerer.texts().size(), 3);
        QCOMPARE(page.rows(), QStringList{QString::fromUtf8("无")});
        // Deleting the last definition removes the list file.
        QVERIFY(!QFile::exists(Water::ListIniPath()));
    }

    // Nothing written, nothing confirmed: the page shows why and keeps what the user typed.
    void failuresAreShownNotConfirmed_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        // The expected messages come from fileErrorText for each error kind, so they follow that
        // function.
        zorvex::FileError missing;
        missing.kind = zorvex::FileError::Missing;
        zorvex::FileError untrusted;
        untrusted.kind = zorvex::FileError::Untrusted;
        const QString controls = QString::fromUtf8("水印名称和内容不能包含换行等控制字符！");
        QTest::newRow("set, no directory") << "set"
                                           << "no directory" << zorvex::fileErrorText(missing);
        QTest::newRow("new, no directory") << "new"
                                           << "no directory" << zorvex::fileErrorText(missing);
        QTest::newRow("edit, no directory") << "edit"
                                            << "no directory" << zorvex::fileErrorText(missing);
        QTest::newRow("new, line feed in the text") << "new"
                                                    << "line feed" << controls;
        QTest::newRow("edit, carriage return in the text") << "edit"
                                                           << "carriage return" << controls;
        QTest::newRow("new, list file writable by all") << "new"
                                                        << "unsafe list" << zorvex::fileErrorText(untrusted);
        QTest::newRow("delete, list file writable by all") << "delete"
                                                           << "unsafe list" << zorvex::fileErrorText(untrusted);
        QTest::newRow("set, definition deleted meanwhile")
            << "set"
            << "deleted" << QString::fromUtf8("该水印方案不存在，请刷新列表后重试！");
    }
    void failuresAreShownNotConfirmed()
    {
        QFETCH(QString, action);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        Water::WriteWatermarkInfoList({watermarkDefinition("a", "A"), watermarkDefinition("b", "B")});
        ProbeForm page;
        page.InitForm();
        page.combo()->setCurrentIndex(1); // "home", whose model is offered watermarks
        if (fault == "no directory")
            QVERIFY(QDir(m_wmDir).removeRecursively());
        else if (fault == "unsafe list")
            QVERIFY(QFile::setPermissions(Water::ListIniPath(),
                                          QFile::permissions(Water::ListIniPath()) | QFile::WriteOther));
        else if (fault == "deleted")
            Water::WriteWatermarkInfoList({watermarkDefinition("b", "B")});
        QFile listFile(Water::ListIniPath());
        // The list as it was before the action; empty when the directory is gone.
        const QByteArray before = listFile.open(QIODevice::ReadOnly) ? listFile.readAll() : QByteArray();
        listFile.close();

        const QString typed = fault == "line feed" ? "one\nalpha=0" : fault == "carriage return" ? "x\ry" : "new";
        testsupport::MessageBoxAnswerer answerer;
        if (action == "set") {
            // With the deleted fault, row 1 is "a", which the file no longer holds; the other set
            // rows choose no watermark.
            page.list()->setCurrentRow(fault == "deleted" ? 1 : 0);
            page.button("buttonSet")->click();
        } else if (action == "delete") {
            page.list()->setCurrentRow(1);
            page.button("buttonDelete")->click();
        } else {
            if (action == "new")
                page.button("buttonNew")->click();
            else
                clickEdit(page, 1);
            // "n" clashes with no stored name, so only the fault can cause the refusal.
            page.nameEdit()->setText(QStringLiteral("n"));
            page.textEdit()->setText(typed);
            page.button("buttonEditSet")->click();
            QVERIFY(page.inEditMode());
            QCOMPARE(page.textEdit()->text(), typed);
        }
        // Exactly one message, and it is the failure, never a success confirmation.
        QCOMPARE(answerer.texts(), QStringList{message});
        QCOMPARE(page.rows().size(), 3); // the list shown is unchanged
        QFile after(Water::ListIniPath());
        // The list file's bytes are unchanged, which also shows no write replaced it.
        QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), before);
        QVERIFY(!QFile::exists(m_wmDir + "/home_wm.dat"));
        QVERIFY(!QFile::exists(Water::PrinterCfgIniPath()));
    }

    void printerSelectsItsChoice()
    {
        Water::WriteWatermarkInfoList({watermarkDefinition("a", "A"), watermarkDefinition("b", "B")});
        Water::WriteWatermarkSelect(QStringLiteral("office"), watermarkDefinition("b", "B"));
        // "home" chose a name that no stored definition has.
        Water::WriteWatermarkSelect(QStringLiteral("home"), watermarkDefinition("renamed", "B"));
        ProbeForm page;
        page.InitForm();
        // The first printer, "office", is selected and chose "b", which is row 2.
        QCOMPARE(page.list()->currentRow(), 2);
        page.combo()->setCurrentIndex(1);
        QCOMPARE(page.list()->currentRow(), 0); // names no existing definition
        page.combo()->setCurrentIndex(0);
        QCOMPARE(page.list()->currentRow(), 2);
    }

    void previewRequests()
    {
        Water::WriteWatermarkInfoList({watermarkDefinition("a", "A", 30)});
        ProbeForm page;
        page.InitForm();
        // Requests made while the form was set up are dropped so that only this test's requests
        // are counted.
        page.requests.clear();
        page.list()->setCurrentRow(1);
        QCOMPARE(page.requests.size(), 1);
        QCOMPARE(page.requests.last().text, QStringLiteral("A"));

        clickEdit(page, 1);
        QCOMPARE(page.requests.size(), 1); // filling the fields asks for nothing
        page.sizeBox()->setValue(80);
        page.sizeBox()->setValue(30);
        // Changing to 80 and back to 30 gives two requests; setting 30 again emits no change and
        // adds none.
        QCOMPARE(page.requests.size(), 3);
        QCOMPARE(page.requests.last().size, 30);
        page.sizeBox()->setValue(30);
        QCOMPARE(page.requests.size(), 3);

        page.nameEdit()->setText(QStringLiteral("renamed"));
        QTest::keyClick(page.nameEdit(), Qt::Key_Return);
        page.textEdit()->setText(QStringLiteral("B"));
        QTest::keyClick(page.textEdit(), Qt::Key_Return);
        QTest::keyClick(page.textEdit(), Qt::Key_Return);
        // Only one request comes from this sequence: the first Return in the text field with the
        // new text; the Return in the name field and the repeated one with unchanged text add
        // none.
        QCOMPARE(page.requests.size(), 4);
        QCOMPARE(page.requests.last().text, QStringLiteral("B"));
        QCOMPARE(page.requests.last().size, 30);
        QCOMPARE(page.requests.last().name, QStringLiteral("a")); // the name field is not previewed

        // Cancelling a new definition previews the selected row again; cancelling an edit does not.
        page.button("buttonEditCancel")->click();
        QCOMPARE(page.requests.size(), 4);
        page.button("buttonNew")->click();
        page.button("buttonEditCancel")->click();
        QCOMPARE(page.requests.size(), 5);
        QCOMPARE(page.requests.last().text, QStringLiteral("A"));
    }

    void layoutOfBothModes()
    {
        ProbeForm page;
        page.InitForm();
        QCOMPARE(page.preview()->geometry(), QRect(280, 125, 105, 149));
        QCOMPARE(page.frame()->geometry(), QRect(10, 75, 260, 266));
        QCOMPARE(page.list()->geometry(), QRect(15, 100, 250, 200));
        QCOMPARE(page.button("buttonSet")->geometry(), QRect(285, 310, 70, 26));
        // The label scales its contents, so the preview picture fills its 105 by 149 geometry.
        QVERIFY(page.preview()->hasScaledContents());
        page.button("buttonNew")->click();
        // In edit mode the preview moves up by 25 pixels and the frame shrinks to 176 pixels high.
        QCOMPARE(page.preview()->geometry(), QRect(280, 100, 105, 149));
        QCOMPARE(page.frame()->geometry(), QRect(10, 75, 260, 176));
        QCOMPARE(page.sizeBox()->minimum(), 1);
        QCOMPARE(page.sizeBox()->maximum(), 288);
        QCOMPARE(page.nameEdit()->maxLength(), 16);
        QCOMPARE(page.textEdit()->maxLength(), 32);
        QCOMPARE(page.button("buttonEditSet")->geometry(), QRect(135, 220, 70, 26));
    }

    void newestPreviewIsShown()
    {
        ProbeForm page(true);
        page.InitForm();
        page.button("buttonNew")->click();
        page.textEdit()->setText(QString::fromUtf8("机"));
        // Return sends the first request, so rendering is already running when the sizes change.
        QTest::keyClick(page.textEdit(), Qt::Key_Return);
        // Requests arrive faster than they render; the ones in between are dropped, the last one wins.
        for (int size = 20; size <= 90; size += 10)
            page.sizeBox()->setValue(size);
        settlePreviews();

        // The expected picture is the one for size 90, the last size requested.
        Info last = watermarkDefinition(QString(), QString::fromUtf8("机"), 90);
        const QImage expected = expectedPicture(last);
        QVERIFY(!expected.isNull());
        // The pictures for 80 and 90 must differ, or the comparison below could not tell the last
        // request from an earlier one.
        QVERIFY(expected != expectedPicture(watermarkDefinition(QString(), QString::fromUtf8("机"), 80)));
        QCOMPARE(shownPicture(page.preview()), expected);
    }

    void requestsDuringRenderingHandOver()
    {
        // Keeps asking while the worker renders and delivers, so requests arrive at every point of its
        // loop, including just as it finishes; the request after the last one must still be rendered.
        ProbeForm page(true);
        page.InitForm();
        page.button("buttonNew")->click();
        page.textEdit()->setText(QString::fromUtf8("密"));
        QTest::keyClick(page.textEdit(), Qt::Key_Return);
        int deliveries = 0;
        qint64 lastKey = 0;
        QElapsedTimer timer;
        timer.start();
        // Stops after three distinct deliveries or after 60 seconds; each new pixmap has a new
        // cacheKey, which counts as one delivery.
        for (int i = 0; deliveries < 3 && timer.elapsed() < 60000; ++i) {
            page.sizeBox()->setValue(20 + i % 50);
            QCoreApplication::processEvents();
            const QPixmap shown = page.preview()->pixmap(Qt::ReturnByValue);
            if (!shown.isNull() && shown.cacheKey() != lastKey) {
                lastKey = shown.cacheKey();
                ++deliveries;
            }
        }
        QCOMPARE(deliveries, 3);
        // One request after the loop; it must be rendered even if it arrives as the worker is
        // finishing.
        page.sizeBox()->setValue(100);
        settlePreviews();
        QCOMPARE(shownPicture(page.preview()),
                 expectedPicture(watermarkDefinition(QString(), QString::fromUtf8("密"), 100)));
    }

    void clearedPreviewStaysClear()
    {
        Water::WriteWatermarkInfoList({watermarkDefinition("a", QString::fromUtf8("机密"))});
        ProbeForm page(true);
        page.InitForm();
        page.list()->setCurrentRow(1);
        page.list()->setCurrentRow(0); // cleared before the picture could arrive
        settlePreviews();
        // Selecting row 0 clears the preview, and the late picture for row 1 must not be shown
        // afterwards.
        QVERIFY(shownPicture(page.preview()).isNull());

        page.list()->setCurrentRow(1);
        settlePreviews();
        const QImage shown = shownPicture(page.preview());
        QCOMPARE(shown, expectedPicture(watermarkDefinition("a", QString::fromUtf8("机密"))));

        // Editing keeps the picture; a request with an empty text renders nothing and leaves it.
        clickEdit(page, 1);
        page.textEdit()->clear();
        QTest::keyClick(page.textEdit(), Qt::Key_Return);
        // The Return with empty text still counts as a request.
        QCOMPARE(page.requests.size(), 3);
        settlePreviews();
        QCOMPARE(shownPicture(page.preview()), shown);
        page.button("buttonNew")->click();
        // Starting a new definition clears the picture.
        QVERIFY(shownPicture(page.preview()).isNull());
    }

    void destroyedWhileRendering()
    {
        Water::WriteWatermarkInfoList({watermarkDefinition("a", QString::fromUtf8("机密"), 200)});
        auto *page = new ProbeForm(true);
        page->InitForm();
        page->list()->setCurrentRow(1);
        delete page; // waits for the worker; its picture is never delivered to the dead page
        settlePreviews();
        // No render task is still running once the page is deleted.
        QVERIFY(QThreadPool::globalInstance()->activeThreadCount() == 0);
    }
};

// A full application is created because the page is a widget.
QTEST_MAIN(TestWatermarkPage)
#include "tst_page.moc"
