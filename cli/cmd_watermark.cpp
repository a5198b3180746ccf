/*
 * Implements the watermark subcommands: listing, adding, editing and removing named definitions,
 * choosing one for a printer, and writing a preview PNG. add, edit and remove each pass their flow
 * result to listReply, which prints that result's definitions. edit and preview first read the
 * current list and look the name up with findDefinition, answering with notFound when it is
 * missing. list and use also deal with a printer's chosen definition, where an empty name stands
 * for no watermark.
 */
#include "cli/command.h"

#include "core/language.h"
#include "core/outputfile.h"
#include "core/printable.h"
#include "flows/watermarkflow.h"

#include <QFileInfo>
#include <QJsonArray>

namespace cli {

namespace {

// Default width of a preview picture (pixels); the height keeps the page's proportions.
constexpr int c_iPreviewWidth = 596;
// Lower bound for --width. The upper bound is the page width the flow renders at.
constexpr int c_iMinPreviewWidth = 16;
// list.ini holds definitions with serialised values, which are not read (and go with the next change).
const char c_szRefusedDefinitions[] =
    QT_TRANSLATE_NOOP("zorvex", "list.ini 中有 %1 个水印方案含有无法识别的值，已忽略；下次修改列表时将被删除。");

QJsonObject definitionObject(const Water::stWatermarkInfo &d)
{
    // These keys are the JSON form of one definition in every list-shaped reply. font, density and
    // angle are stored values that no option in these commands sets.
    return {{QStringLiteral("name"), d.name},       {QStringLiteral("text"), d.text},
            {QStringLiteral("size"), d.size},       {QStringLiteral("font"), d.font},
            {QStringLiteral("density"), d.density}, {QStringLiteral("angle"), d.angle}};
}

Reply listReply(const flow::WatermarkListResult &result)
{
    Reply r = replyOf(result.outcome);
    // On failure the reply carries only the outcome, with no definitions key and no text.
    if (!result.ok())
        return r;
    QJsonArray definitions;
    for (const Water::stWatermarkInfo &d : result.definitions) {
        definitions.append(definitionObject(d));
        // Name and text are escaped so that control characters in them cannot break the
        // tab-separated line, which holds name, text and size.
        r.text += zorvex::escapeControls(d.name) + QLatin1Char('\t') + zorvex::escapeControls(d.text) +
                  QLatin1Char('\t') + QString::number(d.size) + QLatin1Char('\n');
    }
    r.data.insert(QStringLiteral("definitions"), definitions);
    // "refused" appears in the data only when some definitions were skipped. The notice then sits
    // beside the success.
    if (result.refusedDefinitions > 0) {
        r.data.insert(QStringLiteral("refused"), result.refusedDefinitions);
        r.notice = zorvex::text(c_szRefusedDefinitions).arg(result.refusedDefinitions);
    }
    return r;
}

// --size, when given: false (with a usage reply) when it is no size the page offers.
bool sizeOption(Context &ctx, int &size, Reply &error)
{
    // An absent option leaves size untouched, so callers preload it: add with the new definition's
    // default, edit with the stored value.
    if (!ctx.parser.isSet(QStringLiteral("size")))
        return true;
    bool ok = false;
    size = ctx.parser.value(QStringLiteral("size")).toInt(&ok);
    // toInt fails on text such as "12pt", leaving ok false. The range is inclusive at both ends.
    if (ok && size >= flow::c_iWatermarkSizeMin && size <= flow::c_iWatermarkSizeMax)
        return true;
    error = usageError(QStringLiteral("--size must be a number from %1 to %2")
                           .arg(flow::c_iWatermarkSizeMin)
                           .arg(flow::c_iWatermarkSizeMax));
    return false;
}

Reply list(Context &ctx)
{
    Reply r = listReply(flow::watermarkList());
    // The printer's choice is looked up only when the list read succeeded and --printer was given,
    // since the command's printer use is optional.
    if (r.outcome.ok() && ctx.hasPrinter) {
        const flow::WatermarkChoiceResult choice = flow::watermarkChoice(ctx.printer.Name);
        // A failed choice lookup discards the list already built and answers with that failure
        // alone.
        if (!choice.ok())
            return replyOf(choice.outcome);
        r.data.insert(QStringLiteral("choice"), choice.definitionName);
        r.text += QStringLiteral("%1 uses: %2\n")
                      .arg(zorvex::escapeControls(ctx.printer.Name),
                           choice.definitionName.isEmpty() ? QCoreApplication::translate("zorvex", "无")
                                                           : zorvex::escapeControls(choice.definitionName));
    }
    // Text is empty here only when there are no definitions and no printer line, so the
    // placeholder line is printed.
    if (r.outcome.ok() && r.text.isEmpty())
        r.text = QStringLiteral("No watermark is defined.\n");
    return r;
}

Reply add(Context &ctx)
{
    // Starting from watermarkNewDefinition supplies the fields no option sets (font, density,
    // angle) and the size used when --size is absent.
    Water::stWatermarkInfo d = flow::watermarkNewDefinition();
    // --name and --text are passed on as given; each is empty when the option is absent.
    d.name = ctx.parser.value(QStringLiteral("name"));
    d.text = ctx.parser.value(QStringLiteral("text"));
    Reply error;
    int size = d.size;
    if (!sizeOption(ctx, size, error))
        return error;
    d.size = size;
    return listReply(flow::watermarkAdd(d));
}

const Water::stWatermarkInfo *findDefinition(const flow::WatermarkListResult &list, const QString &name)
{
    for (const Water::stWatermarkInfo &d : list.definitions) {
        if (d.name == name)
            return &d;
    }
    return nullptr;
}

Reply notFound(const QString &name)
{
    // The message is the shared not-found text. The detail names the missing definition with its
    // control characters escaped.
    Reply r = replyOf(flow::failed(zorvex::text(flow::c_szWatermarkNotFound)));
    r.detail = QStringLiteral("no watermark is named \"%1\"").arg(zorvex::escapeControls(name));
    return r;
}

Reply edit(Context &ctx)
{
    // The table sets minArgs and maxArgs to 1 for edit, and this argument is the definition's
    // current name.
    const QString oldName = ctx.args.at(0);
    const flow::WatermarkListResult current = flow::watermarkList();
    if (!current.ok())
        return replyOf(current.outcome);
    const Water::stWatermarkInfo *d = findDefinition(current, oldName);
    if (!d)
        return notFound(oldName);
    // What is not given keeps its stored value.
    const QString name = ctx.parser.isSet(QStringLiteral("name")) ? ctx.parser.value(QStringLiteral("name")) : d->name;
    const QString text = ctx.parser.isSet(QStringLiteral("text")) ? ctx.parser.value(QStringLiteral("text")) : d->text;
    int size = d->size;
    Reply error;
    if (!sizeOption(ctx, size, error))
        return error;
    // oldName picks the entry to change. name equals it when --name is not given.
    return listReply(flow::watermarkEdit(oldName, name, text, size));
}

Reply remove(Context &ctx)
{
    // The names of all installed printers go to the flow, matching the command's summary: only a
    // definition that no installed printer uses is to be removed.
    QStringList installed;
    for (const stPrinterInfo &p : zorvex::readPrinterList(zorvex::printerListPath()))
        installed << p.Name;
    return listReply(flow::watermarkRemove(ctx.args.at(0), installed));
}

Reply use(Context &ctx)
{
    const bool none = ctx.parser.isSet(QStringLiteral("none"));
    // Exactly one of a name and --none is accepted. Giving both, or neither, makes the two sides
    // differ and yields the usage error.
    if (none != ctx.args.isEmpty())
        return usageError(QStringLiteral("give a watermark name or --none"));
    // --none is passed on as an empty name, and that empty name is also what the data reports as
    // the choice.
    const QString name = none ? QString() : ctx.args.at(0);
    Reply r = replyOf(flow::watermarkUse(ctx.printer, name));
    r.data.insert(QStringLiteral("choice"), name);
    return r;
}

Reply preview(Context &ctx)
{
    const QString name = ctx.args.at(0);
    const QString path = ctx.parser.value(QStringLiteral("output"));
    // -o is checked first, so a missing output path fails before the list is read.
    if (path.isEmpty())
        return usageError(QStringLiteral("watermark preview needs -o FILE.png"));
    int width = c_iPreviewWidth;
    if (ctx.parser.isSet(QStringLiteral("width"))) {
        bool ok = false;
        width = ctx.parser.value(QStringLiteral("width")).toInt(&ok);
        if (!ok || width < c_iMinPreviewWidth || width > int(flow::c_uWatermarkPageWidth))
            return usageError(QStringLiteral("--width must be a number from %1 to %2")
                                  .arg(c_iMinPreviewWidth)
                                  .arg(flow::c_uWatermarkPageWidth));
    }
    // Height keeps the page's ratio. It is computed in 64 bits so that width times page height
    // cannot overflow, and the division truncates. For example, on a page 200 wide and 283 high,
    // width 100 gives 141.
    const int height = int(qint64(width) * flow::c_uWatermarkPageHeight / flow::c_uWatermarkPageWidth);

    const flow::WatermarkListResult current = flow::watermarkList();
    if (!current.ok())
        return replyOf(current.outcome);
    const Water::stWatermarkInfo *d = findDefinition(current, name);
    if (!d)
        return notFound(name);
    const Water::GreyPicture image = flow::watermarkPreview(*d, width, height);
    // A picture that cannot be rendered is reported with an empty message; the reason is given
    // only in the detail.
    if (image.isNull()) {
        Reply r = replyOf(flow::failed(QString()));
        r.detail = QStringLiteral("the watermark cannot be rendered (no text or no font)");
        return r;
    }
    // The picture replaces the file only when it was written whole.
    const QByteArray png = Water::PngOf(image);
    if (png.isEmpty()) {
        Reply r = replyOf(flow::failed(QString()));
        r.detail = QStringLiteral("the picture cannot be encoded as PNG");
        return r;
    }
    zorvex::OutputFile file(path);
    // The three steps short-circuit in order: write is not attempted after a failed open, nor
    // commit after a failed write.
    if (!file.open() || !file.write(png) || !file.commit())
        return fileFailure(file);
    Reply r = replyOf(flow::succeeded());
    // The data reports the absolute path even when -o was relative, while the text line repeats
    // the path as given.
    r.data.insert(QStringLiteral("file"), QFileInfo(path).absoluteFilePath());
    r.data.insert(QStringLiteral("width"), image.width);
    r.data.insert(QStringLiteral("height"), image.height);
    r.text = QStringLiteral("%1 x %2 preview written to %3\n").arg(image.width).arg(image.height).arg(path);
    return r;
}

// Made when the command table is, so that its text is in the language chosen at start-up.
QCommandLineOption textSizeOption()
{
    return QCommandLineOption(QStringLiteral("size"),
                              QCoreApplication::translate("help", "Text size, %1 to %2.")
                                  .arg(flow::c_iWatermarkSizeMin)
                                  .arg(flow::c_iWatermarkSizeMax),
                              QStringLiteral("SIZE"));
}

} // namespace

QList<Command> watermarkCommands()
{
    Command listCmd;
    listCmd.words = QStringLiteral("watermark list");
    listCmd.summary = QCoreApplication::translate("help", "List the watermark definitions (and the printer's choice).");
    // Without --printer only the list is shown. With it, the printer's choice is added.
    listCmd.printer = PrinterUse::Optional;
    listCmd.run = list;

    Command addCmd;
    addCmd.words = QStringLiteral("watermark add");
    addCmd.synopsis = QStringLiteral("--name NAME --text TEXT [--size SIZE]");
    addCmd.summary = QCoreApplication::translate("help", "Add a watermark definition.");
    addCmd.options << QCommandLineOption(QStringLiteral("name"),
                                         QCoreApplication::translate("help", "Name, unique in the list."),
                                         QStringLiteral("NAME"))
                   << QCommandLineOption(QStringLiteral("text"),
                                         QCoreApplication::translate("help", "The watermark's text."),
                                         QStringLiteral("TEXT"))
                   << textSizeOption();
    addCmd.changes = true;
    addCmd.run = add;

    Command editCmd;
    editCmd.words = QStringLiteral("watermark edit");
    editCmd.synopsis = QStringLiteral("NAME [--name NEW] [--text TEXT] [--size SIZE]");
    editCmd.summary = QCoreApplication::translate("help", "Change a watermark definition; what is not given stays.");
    editCmd.options << QCommandLineOption(QStringLiteral("name"), QCoreApplication::translate("help", "New name."),
                                          QStringLiteral("NEW"))
                    << QCommandLineOption(QStringLiteral("text"), QCoreApplication::translate("help", "New text."),
                                          QStringLiteral("TEXT"))
                    << textSizeOption();
    editCmd.minArgs = editCmd.maxArgs = 1;
    editCmd.changes = true;
    editCmd.run = edit;

    Command removeCmd;
    removeCmd.words = QStringLiteral("watermark remove");
    removeCmd.synopsis = QStringLiteral("NAME");
    removeCmd.summary = QCoreApplication::translate("help", "Remove a watermark definition no installed printer uses.");
    removeCmd.minArgs = removeCmd.maxArgs = 1;
    removeCmd.changes = true;
    removeCmd.run = remove;

    Command useCmd;
    useCmd.words = QStringLiteral("watermark use");
    useCmd.synopsis = QStringLiteral("NAME|--none");
    useCmd.summary = QCoreApplication::translate("help", "Print the printer's jobs with this watermark (or none).");
    useCmd.printer = PrinterUse::Required;
    useCmd.options << QCommandLineOption(QStringLiteral("none"), QCoreApplication::translate("help", "No watermark."));
    // minArgs stays 0 so that --none alone passes the table's argument count. use() then demands
    // exactly one of the two.
    useCmd.maxArgs = 1;
    useCmd.changes = true;
    useCmd.run = use;

    Command previewCmd;
    previewCmd.words = QStringLiteral("watermark preview");
    previewCmd.synopsis = QStringLiteral("NAME -o FILE.png [--width W]");
    previewCmd.summary = QCoreApplication::translate("help", "Write a picture of a page printed with the watermark.");
    previewCmd.options
        << QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                              QCoreApplication::translate("help", "The PNG file to write."), QStringLiteral("FILE"))
        << QCommandLineOption(
               QStringLiteral("width"),
               QCoreApplication::translate("help", "Picture width in pixels (default %1).").arg(c_iPreviewWidth),
               QStringLiteral("W"));
    previewCmd.minArgs = previewCmd.maxArgs = 1;
    // Preview changes only a local file, and by the Command field's meaning that counts as a
    // change.
    previewCmd.changes = true;
    previewCmd.run = preview;
    return {listCmd, addCmd, editCmd, removeCmd, useCmd, previewCmd};
}

} // namespace cli
