/*
 * Keeps the stored list of watermark definitions and each printer's choice of one, and renders
 * previews. Every list change reads the whole list with readList, checks the new fields with
 * checkDefinition, edits the copy in memory and writes the whole list back with writeList. A
 * failed read returns before any write. watermarkUse checks the model first, then looks up the
 * definition, then rejects control characters, and only then writes the printer's choice. No state
 * is shared between calls except the files and the caller's WatermarkCanvas.
 */
#include "flows/watermarkflow.h"

#include "core/language.h"
#include "core/messages.h"
#include "core/models.h"
#include "flows/codes.h"
#include "watermark/watermark.h"
#include "watermark/watermarkpicture.h"

namespace flow {

namespace {

Outcome invalid(const char *text)
{
    return {Status::Invalid, zorvex::text(text)};
}

// writing selects the code fileCode gives for a failed write rather than a failed read; the text
// is the same file-error text either way.
Outcome fileFailure(const zorvex::FileError &error, bool writing = false)
{
    return failed(zorvex::fileErrorText(error), fileCode(error, writing));
}

// Definitions stay empty and refusedDefinitions stays 0, so a failed result never carries part of
// a list.
WatermarkListResult listFailure(const Outcome &outcome)
{
    WatermarkListResult result;
    result.outcome = outcome;
    return result;
}

// The stored list, or the failure to read it: nothing is changed on top of a list that could not be read, so
// that a refused or unreadable file is never replaced by one that lost its definitions.
WatermarkListResult readList()
{
    WatermarkListResult result;
    zorvex::FileError error;
    // The reader reports failure through error and counts the definitions it left out in
    // refusedDefinitions.
    result.definitions = Water::ReadWatermarkInfoList(&error, &result.refusedDefinitions);
    if (!error.ok())
        return listFailure(fileFailure(error));
    result.outcome = succeeded();
    return result;
}

WatermarkListResult writeList(const QList<Water::stWatermarkInfo> &definitions)
{
    // On success the list just written is returned, so the caller shows exactly what is stored;
    // refusedDefinitions stays 0 because the rewrite dropped those entries.
    const zorvex::FileError error = Water::WriteWatermarkInfoList(definitions);
    if (!error.ok())
        return listFailure(fileFailure(error, true));
    WatermarkListResult result;
    result.outcome = succeeded();
    result.definitions = definitions;
    return result;
}

// The checks a new name and text pass before anything is written; index is the definition being changed
// (-1 for a new one), whose own name is no duplicate.
Outcome checkDefinition(const QList<Water::stWatermarkInfo> &definitions, int index, const QString &name,
                        const QString &text)
{
    // The checks run in this order: empty fields, then control characters, then duplicates.
    // Example: renaming the entry at index 2 to its own name "A" skips i == 2 and passes, while
    // index -1 compares the name against every entry.
    if (name.isEmpty() || text.isEmpty())
        return invalid(c_szWatermarkInvalidData);
    // A line feed in the text would forge lines of the printer's parameter file.
    if (Water::HasControlCharacters(name) || Water::HasControlCharacters(text))
        return invalid(c_szWatermarkControlText);
    for (int i = 0; i < definitions.size(); ++i) {
        if (i != index && definitions.at(i).name == name)
            return invalid(c_szWatermarkDuplicateName);
    }
    return succeeded();
}

// Returns the first entry with this name, or -1 when none has it.
int indexOfName(const QList<Water::stWatermarkInfo> &definitions, const QString &name)
{
    for (int i = 0; i < definitions.size(); ++i) {
        if (definitions.at(i).name == name)
            return i;
    }
    return -1;
}

} // namespace

Water::stWatermarkInfo watermarkNewDefinition()
{
    Water::stWatermarkInfo definition;
    Water::GetInitInfo(definition);
    return definition;
}

WatermarkListResult watermarkList()
{
    return readList();
}

WatermarkListResult watermarkAdd(const Water::stWatermarkInfo &definition)
{
    WatermarkListResult stored = readList();
    if (!stored.ok())
        return stored;
    // -1 because a new definition has no entry of its own, so every stored name counts as a
    // duplicate.
    const Outcome check = checkDefinition(stored.definitions, -1, definition.name, definition.text);
    if (!check.ok())
        return listFailure(check);
    stored.definitions.append(definition);
    return writeList(stored.definitions);
}

WatermarkListResult watermarkEdit(const QString &oldName, const QString &name, const QString &text, int size)
{
    WatermarkListResult stored = readList();
    if (!stored.ok())
        return stored;
    const int index = indexOfName(stored.definitions, oldName);
    // This check runs before the not-found test. When oldName is missing, index is -1, so an empty
    // field or a name clash is reported as Invalid rather than as c_szWatermarkNotFound.
    const Outcome check = checkDefinition(stored.definitions, index, name, text);
    if (!check.ok())
        return listFailure(check);
    if (index < 0)
        return listFailure(failed(zorvex::text(c_szWatermarkNotFound)));
    Water::stWatermarkInfo &definition = stored.definitions[index];
    // When nothing changed, the read result is returned without a write, so the stored file,
    // refused definitions included, stays as it is.
    if (definition.name == name && definition.text == text && definition.size == size)
        return stored;
    definition.name = name;
    definition.text = text;
    definition.size = size;
    return writeList(stored.definitions);
}

WatermarkListResult watermarkPut(const Water::stWatermarkInfo &definition)
{
    WatermarkListResult stored = readList();
    if (!stored.ok())
        return stored;
    int index = -1;
    // Unlike indexOfName, this loop keeps the last match, which is the same entry watermarkUse
    // applies for that name.
    for (int i = 0; i < stored.definitions.size(); ++i) {
        if (stored.definitions.at(i).name == definition.name)
            index = i;
    }
    const Outcome check = checkDefinition(stored.definitions, index, definition.name, definition.text);
    if (!check.ok())
        return listFailure(check);
    if (index < 0) {
        stored.definitions.append(definition);
    } else {
        const Water::stWatermarkInfo &old = stored.definitions.at(index);
        // The names already match, so only the remaining fields listed here decide whether a write
        // is needed.
        if (old.text == definition.text && old.font == definition.font && old.form == definition.form &&
            old.size == definition.size && old.density == definition.density && old.angle == definition.angle &&
            old.pos == definition.pos)
            return stored;
        stored.definitions[index] = definition;
    }
    return writeList(stored.definitions);
}

WatermarkListResult watermarkRemove(const QString &name, const QStringList &installedPrinters)
{
    zorvex::FileError error;
    // The in-use check runs before the list is read, so a definition that any of installedPrinters
    // still has as its choice is never removed.
    if (Water::IsWatermarkInUse(name, installedPrinters, &error)) {
        if (!error.ok())
            return listFailure(fileFailure(error));
        return listFailure(invalid(c_szWatermarkInUse));
    }
    WatermarkListResult stored = readList();
    if (!stored.ok())
        return stored;
    const int index = indexOfName(stored.definitions, name);
    if (index < 0)
        return listFailure(failed(zorvex::text(c_szWatermarkNotFound)));
    // Only the first entry with this name is removed; later entries with the same name stay in the
    // list.
    stored.definitions.removeAt(index);
    return writeList(stored.definitions);
}

WatermarkChoiceResult watermarkChoice(const QString &printerName)
{
    WatermarkChoiceResult result;
    zorvex::FileError error;
    result.definitionName = Water::ReadWatermarkSelect(printerName, &error);
    // The outcome follows only error; an empty definitionName with Ok means the printer has no
    // watermark chosen.
    result.outcome = error.ok() ? succeeded() : fileFailure(error);
    return result;
}

Outcome watermarkPrinterCheck(const stPrinterInfo &printer)
{
    // A model outside the catalogue keeps product ID 0, the value before any match.
    const int pid = qMax(0, zorvex::productIdOfModelName(printer.Model));
    // Only models whose product ID passes isK9LxProductId are offered watermarks; every other
    // model is Unsupported.
    if (!zorvex::isK9LxProductId(pid))
        return unsupported(zorvex::text(msg::c_szUnsupportedModel));
    return succeeded();
}

Outcome watermarkUse(const stPrinterInfo &printer, const QString &definitionName)
{
    const Outcome support = watermarkPrinterCheck(printer);
    if (!support.ok())
        return support;

    Water::stWatermarkInfo chosen; // all strings empty: print without a watermark
    // An empty name skips the lookup and every check, so the empty definition is written to clear
    // the printer's watermark.
    if (!definitionName.isEmpty()) {
        const WatermarkListResult stored = readList();
        if (!stored.ok())
            return stored.outcome;
        bool found = false;
        for (const Water::stWatermarkInfo &definition : stored.definitions) {
            if (definition.name == definitionName) {
                chosen = definition; // the last of equal names, as the list shows them
                found = true;
            }
        }
        if (!found)
            return failed(zorvex::text(c_szWatermarkNotFound));
        // Checked before anything is written: the print path reads the parameter file line by line.
        if (Water::HasControlCharacters(chosen.text))
            return invalid(c_szWatermarkControlText);
        // The font name is resolved to its file path first, because the path is what the print
        // path reads.
        if (Water::HasControlCharacters(Water::GetFontPath(chosen.font)))
            return invalid(c_szWatermarkControlFont);
    }
    // This write happens only after all checks pass, so a refused definition leaves the printer's
    // current choice untouched.
    const zorvex::FileError error = Water::WriteWatermarkSelect(printer.Name, chosen);
    if (!error.ok())
        return fileFailure(error, true);
    return succeeded(zorvex::text(c_szWatermarkSetDone));
}

// The page is allocated once, here, and every preview rendered on this canvas reuses it.
WatermarkCanvas::WatermarkCanvas() : m_page(std::make_unique<Water::CWaterImage>()) {}

WatermarkCanvas::~WatermarkCanvas() = default;

Water::GreyPicture watermarkPreview(const Water::stWatermarkInfo &definition, int width, int height,
                                    WatermarkCanvas &canvas)
{
    Water::CWatermark watermark;
    Water::ConfigureWatermark(watermark, definition);
    // The page always has the fixed A4-proportioned size, whatever width and height are asked for;
    // if rendering fails, the result is a null picture.
    if (!watermark.preview(canvas.page(), c_uWatermarkPageWidth, c_uWatermarkPageHeight))
        return Water::GreyPicture();
    return Water::PreviewPicture(canvas.page(), width, height);
}

Water::GreyPicture watermarkPreview(const Water::stWatermarkInfo &definition, int width, int height)
{
    // A temporary canvas allocates a whole page for this one call and frees it on return.
    WatermarkCanvas canvas;
    return watermarkPreview(definition, width, height, canvas);
}

} // namespace flow
