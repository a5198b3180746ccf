/*
 * Carries out the "apply" command: it reads a JSON state from a file or standard input, validates
 * all of it into a State before any printer is touched, and only then applies it. Watermark
 * definitions are handled first, and the names they yield are passed to the printer sections so
 * that a printer may choose a definition from the same state. For each printer, the network,
 * netsec, watermark and identity sections run in that fixed order, each through a read, compare
 * and maybe-write step that returns a Section. The record lambda in apply folds every Section into
 * one Reply, whose outcome is the first failure while later sections still run and report.
 */
#include "cli/command.h"

#include "core/language.h"
#include "core/messages.h"
#include "core/netutil.h"
#include "core/printable.h"
#include "core/safefile.h"
#include "flows/identityflow.h"
#include "flows/netflow.h"
#include "flows/netsecflow.h"
#include "flows/watermarkflow.h"
#include "watermark/watermark.h"
#include "watermark/watermarkinfo.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>
#include <cstdio>

// "apply": brings the installed printers and the watermark definitions to a desired state given as JSON. Each
// section is read first and written only when it differs, so a second run of the same state sends no write;
// with --check nothing is written at all. Every section reports whether it changed and its before and after.
namespace cli {

namespace {

// The state may be at most 1 MiB (1 << 20 = 1048576 bytes); readInput refuses anything longer as a
// usage error.
constexpr qint64 c_iMaxStateBytes = 1 << 20;
// A password file may be at most this many bytes, but only its first line is used.
constexpr qint64 c_iMaxPasswordFileBytes = 4096;
// The limit is counted in QString units (UTF-16 code units), not bytes, after the line end is
// stripped.
constexpr int c_iMaxPasswordChars = 1024;

// Address rows in the order of the record (1 = IP ... 7 = secondary WINS), as JSON keys.
const char *const c_szAddressKeys[] = {"ip", "mask", "gateway", "dns1", "dns2", "wins1", "wins2"};
// Rows 1 to 3 (ip, mask, gateway) must be present when the mode is static, and the rows after them
// may be left out.
constexpr int c_iRequiredRows = 3; // a static address needs IP, mask and gateway

// Watermark definition fields and their ranges (those the watermark page offers).
struct IntField
{
    // The JSON key, checked against the inclusive range [min, max] by intAt.
    const char *key;
    int min;
    int max;
};
// Shared by parseWatermark, which validates these fields, and wantedDefinition, which copies them,
// so a new field must be added both here and in the ternary chain in wantedDefinition.
const IntField c_watermarkInts[] = {{"size", 1, 288}, {"density", 0, 100}, {"angle", -90, 90}, {"pos", 0, 1000}};
const char *const c_szWatermarkStrings[] = {"text", "font", "form"};

// One printer's requested network settings; given is set only by a successful parseNetwork, and
// apply runs applyNetwork only when it is set.
struct NetworkWant
{
    bool given = false;
    int mode = 0;            // 0 DHCP, 1 static
    QMap<int, QString> rows; // address rows given (1..7)
};

// given becomes true only at the very end of parseIdentity; when "minutes" is absent, the default
// of 30 is kept.
struct IdentityWant
{
    bool given = false;
    QString user;
    QString password;
    int minutes = 30;
};

// Every field here is optional, and apply checks each one on its own to decide which sections to
// run for the printer.
struct PrinterWant
{
    QString name;
    NetworkWant network;
    int netsec = -1; // -1 not given, 0 off, 1 on
    // Tells an absent "watermark" key apart from one set to null or "", because both of those
    // leave watermark empty and mean print without a watermark.
    bool watermarkGiven = false;
    QString watermark; // empty: none
    IdentityWant identity;
};

struct State
{
    // Keeps only the fields the state gives, as raw JSON; wantedDefinition later lays them over
    // the stored or default definition.
    QJsonObject watermarks; // validated definitions by name
    QList<PrinterWant> printers;
};

// The result of one section.
struct Section
{
    // A Section starts as a success with no change, so a section that returns early after a read
    // still reports ok.
    flow::Outcome outcome = flow::succeeded();
    bool changed = false;
    QJsonValue before;
    QJsonValue after;
};

// Gives the per-section JSON stored under r.data; "changed" reflects the write result, not only
// the comparison.
QJsonObject sectionObject(const Section &s)
{
    return {{QStringLiteral("ok"), s.outcome.ok()},
            {QStringLiteral("code"), QLatin1String(flow::codeName(s.outcome.machineCode()))},
            {QStringLiteral("message"), s.outcome.message},
            {QStringLiteral("changed"), s.changed},
            {QStringLiteral("diff"),
             QJsonObject{{QStringLiteral("before"), s.before}, {QStringLiteral("after"), s.after}}}};
}

// --- reading and checking the state: every complaint is a usage error naming the key --------------------------

QString keyPath(const QString &parent, const QString &key)
{
    // Joins a dotted path for error messages: ("printers.lab", "netsec") gives
    // "printers.lab.netsec", and an empty parent (the root) gives the key alone.
    return parent.isEmpty() ? key : parent + QLatin1Char('.') + key;
}

// Fails on the first key that is not in allowed; QJsonObject iterates in sorted key order, so that
// is the alphabetically first unknown key.
bool onlyKeys(const QJsonObject &o, std::initializer_list<const char *> allowed, const QString &where, QString &error)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool known = false;
        for (const char *key : allowed)
            known = known || it.key() == QLatin1String(key);
        if (!known) {
            error = QStringLiteral("unknown key \"%1\"").arg(keyPath(where, it.key()));
            return false;
        }
    }
    return true;
}

// On failure, out is left untouched and error names the path as given.
bool objectAt(const QJsonValue &v, const QString &where, QJsonObject &out, QString &error)
{
    if (!v.isObject()) {
        error = QStringLiteral("%1 must be an object").arg(where);
        return false;
    }
    out = v.toObject();
    return true;
}

// A missing key yields an undefined value, which is not a string, so this rejects an absent key
// and a wrong type with the same message.
bool stringAt(const QJsonObject &o, const char *key, const QString &where, QString &out, QString &error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) {
        error = QStringLiteral("%1 must be a string").arg(keyPath(where, QLatin1String(key)));
        return false;
    }
    out = v.toString();
    return true;
}

// isDouble is true for every JSON number; floor rejects fractions such as 2.5, and the range is
// inclusive, so for "angle" both -90 and 90 pass while 90.5 and 91 fail.
bool intAt(const QJsonObject &o, const char *key, int min, int max, const QString &where, int &out, QString &error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    const double d = v.toDouble();
    if (!v.isDouble() || d != std::floor(d) || d < min || d > max) {
        error = QStringLiteral("%1 must be a whole number from %2 to %3")
                    .arg(keyPath(where, QLatin1String(key)))
                    .arg(min)
                    .arg(max);
        return false;
    }
    out = int(d);
    return true;
}

// Reads a whole file given by the administrator (never through a link, never waiting on a FIFO), at most
// maxBytes; "-" is standard input.
bool readInput(const QString &path, qint64 maxBytes, QByteArray &bytes, QString &error)
{
    // "-" reads stdin in 64 KiB chunks, and the size is checked only after each chunk, so up to
    // one chunk over maxBytes is buffered before the refusal.
    if (path == QLatin1String("-")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
            bytes.append(buffer, int(n));
            if (bytes.size() > maxBytes) {
                error = QStringLiteral("standard input holds more than %1 bytes").arg(maxBytes);
                return false;
            }
        }
        if (std::ferror(stdin)) {
            error = QStringLiteral("cannot read standard input");
            return false;
        }
        return true;
    }
    QFile file(path);
    if (!zorvex::openNoFollow(file, path, QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // Reading one byte past the limit is what detects oversize: with maxBytes 4096, a file of 4097
    // bytes returns 4097 and fails, while exactly 4096 passes.
    bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        error = QStringLiteral("%1 holds more than %2 bytes").arg(path).arg(maxBytes);
        return false;
    }
    // Checked after the size test, so a file that is too long is reported as too long even if the
    // read also failed.
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Validates one definition without merging it: it checks the shape first, then the name, then the
// string fields, and then the number ranges, and stores the object unchanged in out.
bool parseWatermark(const QString &name, const QJsonValue &value, QJsonObject &out, QString &error)
{
    const QString where = QStringLiteral("watermarks.") + name;
    QJsonObject o;
    if (!objectAt(value, where, o, error) ||
        !onlyKeys(o, {"text", "font", "form", "size", "density", "angle", "pos"}, where, error))
        return false;
    if (name.isEmpty() || Water::HasControlCharacters(name)) {
        error = QStringLiteral("watermarks: a definition name must be a non-empty text without control characters");
        return false;
    }
    for (const char *key : c_szWatermarkStrings) {
        QString text;
        // Each string field is optional, but when it is present it must be a string with no
        // control characters.
        if (o.contains(QLatin1String(key)) && !stringAt(o, key, where, text, error))
            return false;
        if (o.contains(QLatin1String(key)) && Water::HasControlCharacters(text)) {
            error = QStringLiteral("%1 holds a control character").arg(keyPath(where, QLatin1String(key)));
            return false;
        }
    }
    // A given "text" must not be empty; an absent text is allowed here, and apply refuses it later
    // only for a definition that does not exist yet.
    if (o.contains(QStringLiteral("text")) && o.value(QStringLiteral("text")).toString().isEmpty()) {
        error = QStringLiteral("%1.text must not be empty").arg(where);
        return false;
    }
    for (const IntField &f : c_watermarkInts) {
        // The parsed value n is discarded, because this loop only validates; wantedDefinition
        // reads the number again from the JSON.
        int n = 0;
        if (o.contains(QLatin1String(f.key)) && !intAt(o, f.key, f.min, f.max, where, n, error))
            return false;
    }
    out = o;
    return true;
}

bool parseNetwork(const QJsonObject &o, const QString &where, NetworkWant &want, QString &error)
{
    if (!onlyKeys(o, {"mode", "ip", "mask", "gateway", "dns1", "dns2", "wins1", "wins2"}, where, error))
        return false;
    QString mode;
    if (!stringAt(o, "mode", where, mode, error))
        return false;
    if (mode != QLatin1String("dhcp") && mode != QLatin1String("static")) {
        error = QStringLiteral("%1.mode must be \"dhcp\" or \"static\"").arg(where);
        return false;
    }
    want.given = true;
    want.mode = mode == QLatin1String("static") ? 1 : 0;
    // The position indexes c_szAddressKeys from 1, so row 6 is "wins1"; rows that are not given
    // stay out of want.rows and keep the printer's current values in applyNetwork.
    for (int pos = 1; pos <= Net::c_iAddressCount; ++pos) {
        const char *key = c_szAddressKeys[pos - 1];
        if (!o.contains(QLatin1String(key))) {
            if (want.mode == 1 && pos <= c_iRequiredRows) {
                error = QStringLiteral("%1: a static address needs \"%2\"").arg(where, QLatin1String(key));
                return false;
            }
            continue;
        }
        if (want.mode == 0) {
            error = QStringLiteral("%1.%2: addresses are given only with \"mode\": \"static\"")
                        .arg(where, QLatin1String(key));
            return false;
        }
        QString address;
        if (!stringAt(o, key, where, address, error))
            return false;
        if (!zorvex::isIPv4Valid(address)) {
            error = QStringLiteral("%1.%2: \"%3\" is not an IPv4 address").arg(where, QLatin1String(key), address);
            return false;
        }
        want.rows.insert(pos, address);
    }
    return true;
}

// Exactly one of "password" and "password_file" is accepted; giving both or neither fails, because
// the two contains() results are then equal.
bool parseIdentity(const QJsonObject &o, const QString &where, IdentityWant &want, QString &error)
{
    if (!onlyKeys(o, {"user", "password", "password_file", "minutes"}, where, error) ||
        !stringAt(o, "user", where, want.user, error))
        return false;
    if (want.user.isEmpty()) {
        error = QStringLiteral("%1.user must not be empty").arg(where);
        return false;
    }
    const bool inline_ = o.contains(QStringLiteral("password"));
    if (inline_ == o.contains(QStringLiteral("password_file"))) {
        error = QStringLiteral("%1 needs one of \"password\" and \"password_file\"").arg(where);
        return false;
    }
    if (inline_) {
        if (!stringAt(o, "password", where, want.password, error))
            return false;
    } else {
        QString path;
        QByteArray bytes;
        if (!stringAt(o, "password_file", where, path, error))
            return false;
        if (!readInput(path, c_iMaxPasswordFileBytes, bytes, error)) {
            // Prefixes readInput's message with the key path, so the administrator can see which
            // password_file failed.
            error = QStringLiteral("%1.password_file: %2").arg(where, error);
            return false;
        }
        // The first line is the password (a file written by an editor ends with a line feed).
        want.password = QString::fromUtf8(bytes).section(QLatin1Char('\n'), 0, 0);
        if (want.password.endsWith(QLatin1Char('\r')))
            want.password.chop(1);
    }
    if (want.password.isEmpty() || want.password.size() > c_iMaxPasswordChars) {
        error = QStringLiteral("%1: the password is empty or too long").arg(where);
        return false;
    }
    if (o.contains(QStringLiteral("minutes"))) {
        // The range 1..1440 catches wrong types and fractions first; after that, the value must
        // also be one of the minutes in c_timeoutList, and the error lists the offered values.
        if (!intAt(o, "minutes", 1, 1440, where, want.minutes, error))
            return false;
        bool offered = false;
        for (const stTimeout &t : c_timeoutList)
            offered = offered || t.iMinutes == want.minutes;
        if (!offered) {
            QStringList minutes;
            for (const stTimeout &t : c_timeoutList)
                minutes << QString::number(t.iMinutes);
            error = QStringLiteral("%1.minutes must be one of %2").arg(where, minutes.join(QStringLiteral(", ")));
            return false;
        }
    }
    want.given = true;
    return true;
}

// Each optional key is parsed on its own, with the first failure ending the parse; the local
// section object is reused for both "network" and "identity".
bool parsePrinter(const QString &name, const QJsonValue &value, PrinterWant &want, QString &error)
{
    const QString where = QStringLiteral("printers.") + name;
    QJsonObject o;
    if (!objectAt(value, where, o, error) || !onlyKeys(o, {"network", "netsec", "watermark", "identity"}, where, error))
        return false;
    want.name = name;
    QJsonObject section;
    if (o.contains(QStringLiteral("network")) &&
        (!objectAt(o.value(QStringLiteral("network")), where + QStringLiteral(".network"), section, error) ||
         !parseNetwork(section, where + QStringLiteral(".network"), want.network, error)))
        return false;
    if (o.contains(QStringLiteral("netsec"))) {
        QString state;
        if (!stringAt(o, "netsec", where, state, error))
            return false;
        if (state != QLatin1String("on") && state != QLatin1String("off")) {
            error = QStringLiteral("%1.netsec must be \"on\" or \"off\"").arg(where);
            return false;
        }
        want.netsec = state == QLatin1String("on") ? 1 : 0;
    }
    if (o.contains(QStringLiteral("watermark"))) {
        // null or "": print without a watermark.
        const QJsonValue v = o.value(QStringLiteral("watermark"));
        // A null value skips stringAt, so want.watermark stays empty; any other non-string value
        // fails.
        if (!v.isNull() && !stringAt(o, "watermark", where, want.watermark, error))
            return false;
        want.watermarkGiven = true;
    }
    if (o.contains(QStringLiteral("identity")) &&
        (!objectAt(o.value(QStringLiteral("identity")), where + QStringLiteral(".identity"), section, error) ||
         !parseIdentity(section, where + QStringLiteral(".identity"), want.identity, error)))
        return false;
    return true;
}

// Parses the raw bytes and fills state with entries in key order; the first bad entry stops the
// parse, and apply then returns that error as a usage error before anything is read from or
// written to a printer.
bool parseState(const QByteArray &bytes, State &state, QString &error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The offset is the byte position QJsonParseError reports in the input.
        error =
            QStringLiteral("the state is no JSON: %1 at byte %2").arg(parseError.errorString()).arg(parseError.offset);
        return false;
    }
    if (!doc.isObject()) {
        error = QStringLiteral("the state must be a JSON object");
        return false;
    }
    const QJsonObject root = doc.object();
    // An empty QString as "where" makes keyPath report the bare root key.
    if (!onlyKeys(root, {"watermarks", "printers"}, QString(), error))
        return false;
    QJsonObject group;
    if (root.contains(QStringLiteral("watermarks"))) {
        if (!objectAt(root.value(QStringLiteral("watermarks")), QStringLiteral("watermarks"), group, error))
            return false;
        for (auto it = group.begin(); it != group.end(); ++it) {
            QJsonObject definition;
            if (!parseWatermark(it.key(), it.value(), definition, error))
                return false;
            state.watermarks.insert(it.key(), definition);
        }
    }
    if (root.contains(QStringLiteral("printers"))) {
        if (!objectAt(root.value(QStringLiteral("printers")), QStringLiteral("printers"), group, error))
            return false;
        for (auto it = group.begin(); it != group.end(); ++it) {
            PrinterWant want;
            if (!parsePrinter(it.key(), it.value(), want, error))
                return false;
            state.printers << want;
        }
    }
    return true;
}

// --- the sections ---------------------------------------------------------------------------------------------

QJsonObject definitionObject(const Water::stWatermarkInfo &d)
{
    return {{QStringLiteral("text"), d.text},       {QStringLiteral("font"), d.font},
            {QStringLiteral("form"), d.form},       {QStringLiteral("size"), d.size},
            {QStringLiteral("density"), d.density}, {QStringLiteral("angle"), d.angle},
            {QStringLiteral("pos"), d.pos}};
}

// The definition the state asks for: the stored one (or a new one's defaults) with the given fields.
Water::stWatermarkInfo wantedDefinition(const QString &name, const QJsonObject &fields,
                                        const Water::stWatermarkInfo *stored)
{
    // Fields not in the state keep their stored values, so leaving a key out never resets it; a
    // definition that is new starts from flow::watermarkNewDefinition with the given name.
    Water::stWatermarkInfo d;
    if (stored) {
        d = *stored;
    } else {
        d = flow::watermarkNewDefinition();
        d.name = name;
    }
    for (const char *key : c_szWatermarkStrings) {
        const QJsonValue v = fields.value(QLatin1String(key));
        if (v.isString()) {
            QString &target = qstrcmp(key, "text") == 0 ? d.text : qstrcmp(key, "font") == 0 ? d.font : d.form;
            target = v.toString();
        }
    }
    for (const IntField &f : c_watermarkInts) {
        const QJsonValue v = fields.value(QLatin1String(f.key));
        if (v.isDouble()) {
            int32_t &target = qstrcmp(f.key, "size") == 0      ? d.size
                              : qstrcmp(f.key, "density") == 0 ? d.density
                              : qstrcmp(f.key, "angle") == 0   ? d.angle
                                                               : d.pos;
            // toInt is enough here because parseWatermark already required a whole number within
            // the field's range.
            target = int32_t(v.toInt());
        }
    }
    return d;
}

// Returns a pointer into list, which is valid only as long as the list it came from.
const Water::stWatermarkInfo *findDefinition(const QList<Water::stWatermarkInfo> &list, const QString &name)
{
    const Water::stWatermarkInfo *found = nullptr;
    for (const Water::stWatermarkInfo &d : list) {
        if (d.name == name)
            found = &d; // the last of equal names, as the list shows them
    }
    return found;
}

// Includes only the rows that flow::netAddressInUse reports for this mode and printer kind, so
// rows that are hidden, such as addresses under DHCP, never make before and after differ.
QJsonObject networkObject(const stIPInfo &info, bool lx)
{
    QJsonObject o{{QStringLiteral("mode"), info.iIPMode == 1 ? QStringLiteral("static") : QStringLiteral("dhcp")}};
    for (int pos = 1; pos <= Net::c_iAddressCount; ++pos) {
        if (flow::netAddressInUse(pos, info.iIPMode, lx))
            o.insert(QLatin1String(c_szAddressKeys[pos - 1]), *Net::addressField(info, pos));
    }
    return o;
}

// Reads the current settings, builds the target by laying the wanted mode and rows over them, and
// compares the two in their shown form. It validates the target only when something differs, and
// writes only when it differs and check is off.
Section applyNetwork(const stPrinterInfo &printer, const NetworkWant &want, bool check)
{
    Section s;
    const flow::NetReadResult current = flow::readNetwork(printer);
    if (!current.outcome.ok()) {
        s.outcome = current.outcome;
        return s;
    }
    // Refused before any comparison, so asking for WINS rows on an lx printer fails even in check
    // mode.
    if (current.lx && (want.rows.contains(6) || want.rows.contains(7))) {
        s.outcome = {flow::Status::Invalid, QStringLiteral("this printer takes no WINS servers")};
        return s;
    }
    stIPInfo target = current.info;
    target.iIPMode = want.mode;
    // Rows not given keep the printer's current values; for example, a static state giving only
    // ip, mask and gateway leaves the DNS rows as they were.
    for (auto it = want.rows.begin(); it != want.rows.end(); ++it)
        *Net::addressField(target, it.key()) = it.value();
    const QJsonObject before = networkObject(current.info, current.lx);
    const QJsonObject after = networkObject(target, current.lx);
    s.before = before;
    s.after = after;
    s.changed = before != after;
    // Settings that cannot work are refused in check mode too, as the write would refuse them.
    const flow::NetSettingsCheck valid = flow::checkNetSettings(target, current.lx);
    if (s.changed && !valid.ok()) {
        s.outcome = {flow::Status::Invalid, valid.message};
        // A refused change is reported as not changed, so it does not count toward r.changed.
        s.changed = false;
        return s;
    }
    if (!s.changed || check)
        return s;
    flow::NetWriteInput input;
    input.printer = printer;
    input.settings = flow::netSettingsToSend(target, current.lx);
    // Passes the port and connect mode seen at read time on to writeNetwork.
    input.known = {printer.Port, current.connectMode};
    const flow::NetWriteResult written = flow::writeNetwork(input);
    s.outcome = written.outcome;
    // After a write, "changed" means the write succeeded, not just that the settings differed.
    s.changed = written.outcome.ok();
    return s;
}

Section applyNetsec(const stPrinterInfo &printer, int want, bool check)
{
    Section s;
    const flow::NetSecReadResult current = flow::readNetSecurity(printer);
    if (!current.ok()) {
        s.outcome = current.outcome;
        return s;
    }
    // Any status other than 0 or 1 prints as "unknown"; it always differs from the wanted 0 or 1,
    // so it always counts as a change.
    const auto name = [](int state) {
        return state == 1 ? QStringLiteral("on") : state == 0 ? QStringLiteral("off") : QStringLiteral("unknown");
    };
    s.before = name(current.sec.iNetSecStatus);
    s.after = name(want);
    s.changed = current.sec.iNetSecStatus != want;
    if (!s.changed || check)
        return s;
    s.outcome = flow::writeNetSecurity(printer, want);
    s.changed = s.outcome.ok();
    return s;
}

// known holds the names from the stored list and the state's accepted definitions;
// changedDefinitions holds those that were, or in check mode would be, rewritten.
Section applyWatermarkChoice(const stPrinterInfo &printer, const QString &want, const QSet<QString> &known,
                             const QSet<QString> &changedDefinitions, bool check)
{
    Section s;
    // Printer models that watermarkPrinterCheck refuses fail here before the current choice is
    // read.
    s.outcome = flow::watermarkPrinterCheck(printer);
    if (!s.outcome.ok())
        return s;
    const flow::WatermarkChoiceResult current = flow::watermarkChoice(printer.Name);
    if (!current.ok()) {
        s.outcome = current.outcome;
        return s;
    }
    // Only a non-empty name is looked up, because an empty name means no watermark and is always
    // allowed.
    if (!want.isEmpty() && !known.contains(want)) {
        s.outcome = flow::failed(zorvex::text(flow::c_szWatermarkNotFound), flow::Code::InvalidValue);
        return s;
    }
    const auto value = [](const QString &name) { return name.isEmpty() ? QJsonValue() : QJsonValue(name); };
    s.before = value(current.definitionName);
    s.after = value(want);
    // A changed definition is written again into the printer's parameter file.
    s.changed = current.definitionName != want || (!want.isEmpty() && changedDefinitions.contains(want));
    if (!s.changed || check)
        return s;
    s.outcome = flow::watermarkUse(printer, want);
    s.changed = s.outcome.ok();
    return s;
}

// Compares the stored identity with the wanted one and calls identityAdd only on a difference; the
// stored password is compared but never placed in the output.
Section applyIdentity(const stPrinterInfo &printer, const IdentityWant &want, bool check)
{
    Section s;
    // Identity authentication is offered to the models that are offered watermarks.
    s.outcome = flow::watermarkPrinterCheck(printer);
    if (!s.outcome.ok())
        return s;
    const flow::IdentityResult current = flow::identityRead();
    // A failed read with an empty message is taken to mean that nothing is stored yet, which
    // counts as a change; any other failed read ends the section.
    const bool none =
        !current.ok() && current.outcome.status == flow::Status::Failed && current.outcome.message.isEmpty();
    if (!current.ok() && !none) {
        s.outcome = current.outcome;
        return s;
    }
    // The password is never shown: only whether one is stored and whether it changes.
    const bool samePassword = !none && current.password == want.password;
    if (!none)
        s.before = QJsonObject{{QStringLiteral("user"), current.user},
                               {QStringLiteral("minutes"), double(current.validitySeconds / 60)},
                               {QStringLiteral("password"), QStringLiteral("(stored)")}};
    s.after =
        QJsonObject{{QStringLiteral("user"), want.user},
                    {QStringLiteral("minutes"), want.minutes},
                    {QStringLiteral("password"), samePassword ? QStringLiteral("(stored)") : QStringLiteral("(new)")}};
    // For example, a stored 1800 seconds matches 30 minutes, so the same user and password with
    // minutes 30 count as unchanged.
    s.changed = none || current.user != want.user || !samePassword ||
                current.validitySeconds != std::int64_t(want.minutes) * 60;
    if (!s.changed || check)
        return s;
    s.outcome = flow::identityAdd(printer, want.user, want.password, want.minutes);
    s.changed = s.outcome.ok();
    return s;
}

// One section in the human form; names and messages from the state, the files and the printers escaped.
QString sectionText(const QString &where, const Section &s)
{
    QString text = zorvex::escapeControls(where) + QStringLiteral(": ");
    if (!s.outcome.ok())
        return text + QStringLiteral("failed: ") + zorvex::escapeControls(s.outcome.message) + QLatin1Char('\n');
    text += s.changed ? QStringLiteral("changed\n") : QStringLiteral("unchanged\n");
    if (s.changed) {
        // Object values are printed as compact JSON, null is printed as "none", and strings have
        // their control characters escaped.
        const auto compact = [](const QJsonValue &v) {
            if (v.isObject())
                return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
            return v.isNull() ? QStringLiteral("none") : zorvex::escapeControls(v.toString());
        };
        text += QStringLiteral("  before: %1\n  after:  %2\n").arg(compact(s.before), compact(s.after));
    }
    return text;
}

// Parses everything first, with any error returned as a usage error, and only then applies:
// definitions come before printers, and within a printer the sections run in a fixed order. A
// failing section does not stop the ones after it.
Reply apply(Context &ctx)
{
    const bool check = ctx.parser.isSet(QStringLiteral("check"));
    QByteArray bytes;
    QString error;
    State state;
    if (!readInput(ctx.args.at(0), c_iMaxStateBytes, bytes, error) || !parseState(bytes, state, error))
        return usageError(error);

    Reply r = replyOf(flow::succeeded());
    bool failed = false;
    // Only the first failure sets r.outcome and r.detail (its dotted path); later failures still
    // reach r.text and the JSON results.
    const auto record = [&](const QString &where, const Section &s) {
        r.changed = r.changed || s.changed;
        r.text += sectionText(where, s);
        if (!s.outcome.ok() && !failed) {
            failed = true;
            r.outcome = s.outcome;
            r.detail = where;
        }
    };

    // Definitions first: a printer below may choose one of them.
    QSet<QString> knownDefinitions;
    QSet<QString> changedDefinitions;
    QJsonObject watermarkResults;
    if (!state.watermarks.isEmpty()) {
        const flow::WatermarkListResult stored = flow::watermarkList();
        for (auto it = state.watermarks.begin(); it != state.watermarks.end(); ++it) {
            Section s;
            // When the stored list cannot be read, every definition in the state reports that same
            // outcome and none is added to knownDefinitions.
            if (!stored.ok()) {
                s.outcome = stored.outcome;
            } else {
                const Water::stWatermarkInfo *old = findDefinition(stored.definitions, it.key());
                const Water::stWatermarkInfo wanted = wantedDefinition(it.key(), it.value().toObject(), old);
                // A new definition needs a text, because the stored default fills every other
                // field.
                if (!old && wanted.text.isEmpty())
                    s.outcome = {flow::Status::Invalid, zorvex::text(flow::c_szWatermarkInvalidData)};
                s.before = old ? QJsonValue(definitionObject(*old)) : QJsonValue();
                s.after = definitionObject(wanted);
                s.changed = s.outcome.ok() && s.before != s.after;
                if (s.changed && !check) {
                    s.outcome = flow::watermarkPut(wanted).outcome;
                    s.changed = s.outcome.ok();
                }
                // In check mode, a definition that would change is already listed in both sets, so
                // a printer choosing it is reported the way a real run would report it.
                if (s.changed)
                    changedDefinitions << it.key();
                if (s.outcome.ok())
                    knownDefinitions << it.key();
            }
            watermarkResults.insert(it.key(), sectionObject(s));
            record(QStringLiteral("watermarks.") + it.key(), s);
        }
        // Stored names are added after the loop, so a printer may also choose a definition the
        // state does not mention.
        if (stored.ok()) {
            for (const Water::stWatermarkInfo &d : stored.definitions)
                knownDefinitions << d.name;
        }
    } else {
        // With no definitions in the state, the stored names are still gathered so printers can
        // choose existing ones.
        const flow::WatermarkListResult stored = flow::watermarkList();
        for (const Water::stWatermarkInfo &d : stored.definitions)
            knownDefinitions << d.name;
    }

    const QList<stPrinterInfo> installed = zorvex::readPrinterList(zorvex::printerListPath());
    QJsonObject printerResults;
    for (const PrinterWant &want : state.printers) {
        const stPrinterInfo *printer = nullptr;
        // If several installed printers share the name, the last one is used.
        for (const stPrinterInfo &p : installed) {
            if (p.Name == want.name)
                printer = &p;
        }
        const QString where = QStringLiteral("printers.") + want.name;
        QJsonObject results;
        const auto add = [&](const char *key, const Section &s) {
            results.insert(QLatin1String(key), sectionObject(s));
            record(where + QLatin1Char('.') + QLatin1String(key), s);
        };
        // An unknown printer gives a NoPrinter result for each section the state asked for, and no
        // result for sections it did not ask for.
        if (!printer) {
            Section s;
            s.outcome = {flow::Status::NoPrinter, unknownPrinterText(want.name)};
            for (const char *key : {"network", "netsec", "watermark", "identity"}) {
                const bool given = (qstrcmp(key, "network") == 0 && want.network.given) ||
                                   (qstrcmp(key, "netsec") == 0 && want.netsec >= 0) ||
                                   (qstrcmp(key, "watermark") == 0 && want.watermarkGiven) ||
                                   (qstrcmp(key, "identity") == 0 && want.identity.given);
                if (given)
                    add(key, s);
            }
            printerResults.insert(want.name, results);
            continue;
        }
        if (want.network.given)
            add("network", applyNetwork(*printer, want.network, check));
        if (want.netsec >= 0)
            add("netsec", applyNetsec(*printer, want.netsec, check));
        if (want.watermarkGiven)
            add("watermark",
                applyWatermarkChoice(*printer, want.watermark, knownDefinitions, changedDefinitions, check));
        if (want.identity.given)
            add("identity", applyIdentity(*printer, want.identity, check));
        printerResults.insert(want.name, results);
    }

    r.data.insert(QStringLiteral("check"), check);
    r.data.insert(QStringLiteral("watermarks"), watermarkResults);
    r.data.insert(QStringLiteral("printers"), printerResults);
    // The text is empty only when no section ran, for example with the state {} or with printers
    // that ask for nothing.
    if (r.text.isEmpty())
        r.text = QStringLiteral("Nothing to do.\n");
    return r;
}

} // namespace

// Registers "apply" with exactly one argument, a file path or "-" for standard input, plus the
// --check option.
QList<Command> applyCommands()
{
    Command applyCmd;
    applyCmd.words = QStringLiteral("apply");
    applyCmd.synopsis = QStringLiteral("[--check] FILE|-");
    applyCmd.summary = QCoreApplication::translate(
        "help", "Bring printers and watermark definitions to the state a JSON file describes; "
                "write only what differs.");
    applyCmd.options << QCommandLineOption(
        QStringLiteral("check"),
        QCoreApplication::translate("help", "Read and report what would change; write nothing."));
    applyCmd.minArgs = applyCmd.maxArgs = 1;
    applyCmd.run = apply;
    return {applyCmd};
}

} // namespace cli
