/*
 * Tests userid::user, which keeps an identity as four enciphered lines (u, p, l, t) in userid.dat
 * under the install prefix, and its static encrypt/decrypt pair, which turns a value into a
 * "seed&HEX" field and back. Before each test, init gives it a fresh install prefix, creates the
 * userid directory and resets the test clock, so the login time written is the same every time.
 * Values go out through set_tofile and come in through get_from_file. The members keep the
 * enciphered text, and only the get_*_plain accessors and the expiry check decipher it. Deciphered
 * values come back zero-filled to whole 16-byte blocks, which is why comparisons go through
 * zeroFilled.
 */
#include "userid/user_info.h"

#include "core/paths.h"
#include "tests/support/identityclock.h"
#include "tests/support/testprefix.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>

#include <cstdint>

// Lets QTest data rows carry std::string, so rows can hold raw UTF-8 bytes and values with
// embedded zero bytes that QString would not keep as they are.
Q_DECLARE_METATYPE(std::string)

namespace {

using testsupport::identityclock::c_lStart;

std::string bytes(const QByteArray &data)
{
    // Keeps the literal's UTF-8 bytes unchanged, so block counts below are in bytes: "张三李四" is 12
    // bytes, one block, while "身份识别认证" is 18 bytes, two blocks.
    return data.toStdString();
}

// value followed by zero bytes up to the next multiple of 16
std::string zeroFilled(const std::string &value)
{
    std::string padded = value;
    // Rounds the length up to a whole block: 5 bytes give (5+15)/16*16 = 16, 16 stay 16, 17 give
    // 32; an empty value stays empty.
    padded.resize((value.size() + 15) / 16 * 16, '\0');
    return padded;
}

QString identityDir()
{
    return zorvex::installPrefix() + QStringLiteral("userid");
}

QString identityPath()
{
    return identityDir() + QStringLiteral("/userid.dat");
}

QByteArray readIdentityFile()
{
    QFile file(identityPath());
    // A marker instead of an empty array lets a comparison tell a missing file from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeIdentityFile(const QByteArray &text)
{
    QFile file(identityPath());
    // QVERIFY only returns from this helper, so on a failed open the calling test keeps running
    // and its later checks fail as well.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

std::string field(const std::string &plain)
{
    std::string out;
    // Aborting the run, rather than returning an empty string, keeps a failing encrypt from
    // quietly producing data rows that test something else.
    if (!userid::user::encrypt(plain, out))
        qFatal("encrypt failed");
    return out;
}

bool defaultDerivation()
{
    // True only when the build uses the derivation constants that the knownFields values were
    // computed with; any other build skips those rows.
    return ZORVEX_USERID_KEY_OFFSET == 2718281828459045ULL && ZORVEX_USERID_KEY_SHIFT == 13 &&
           ZORVEX_USERID_IV_OFFSET == 1414213562373095ULL && ZORVEX_USERID_IV_SHIFT == 7;
}

} // namespace

// The enciphered identity file: field format, cipher, file lines and expiry.
class TestUserInfo : public QObject
{
    Q_OBJECT

private slots:
    // The controllable clock is installed once for the whole run, and cleanupTestCase clears the
    // time source with nullptr.
    void initTestCase() { testsupport::identityclock::install(); }
    void cleanupTestCase() { userid::setTimeSource(nullptr); }

    void init()
    {
        // Every test starts with its own empty install prefix, so files left by an earlier test
        // never reach the next one.
        testsupport::freshInstallPrefix();
        QVERIFY(QDir().mkpath(identityDir()));
        testsupport::identityclock::reset();
    }

    void pathNeedsTheDirectory()
    {
        // The path is reported only while the directory exists; once it is removed, or replaced by
        // a plain file of that name, getpath returns an empty string.
        QCOMPARE(QString::fromStdString(userid::user::getpath()), identityPath());
        QVERIFY(QDir(identityDir()).removeRecursively());
        QCOMPARE(userid::user::getpath(), std::string());
        QFile plainFile(identityDir()); // a file of that name is no directory
        QVERIFY(plainFile.open(QIODevice::WriteOnly));
        plainFile.close();
        QCOMPARE(userid::user::getpath(), std::string());
    }

    void fieldFormatAndRoundTrip_data()
    {
        QTest::addColumn<std::string>("plain");
        QTest::addColumn<int>("hexDigits");
        QTest::newRow("1 byte") << std::string("a") << 32;
        QTest::newRow("5 bytes") << std::string("alice") << 32;
        QTest::newRow("16 bytes") << std::string("0123456789abcdef") << 32;
        QTest::newRow("17 bytes") << std::string("0123456789abcdefg") << 64;
        QTest::newRow("chinese 12 bytes") << bytes("张三李四") << 32;
        QTest::newRow("chinese 18 bytes") << bytes("身份识别认证") << 64;
        QTest::newRow("32 bytes") << std::string(32, 'x') << 64;
    }

    void fieldFormatAndRoundTrip()
    {
        QFETCH(std::string, plain);
        QFETCH(int, hexDigits);
        std::string text;
        QVERIFY(userid::user::encrypt(plain, text));
        // A field is a signed decimal seed, one ampersand and upper-case hex cipher text. A value
        // of 1 to 16 bytes gives one block of 32 hex digits; 17 to 32 bytes give 64.
        const QRegularExpression form(QStringLiteral("^(-?[0-9]+)&([0-9A-F]+)$"));
        const QRegularExpressionMatch match = form.match(QString::fromStdString(text));
        QVERIFY2(match.hasMatch(), text.c_str());
        QCOMPARE(match.captured(2).size(), hexDigits);
        // seed = random() + time, random() being 0 .. 2^31-1
        const qint64 seed = match.captured(1).toLongLong();
        const long now = testsupport::identityclock::now();
        // A seed of random() + time, read with the clock at now, must lie in [now, now + 2^31).
        QVERIFY(seed >= now && seed - now < (qint64(1) << 31));

        // decrypt appends to its output rather than replacing it, so the preset "kept" must still
        // lead the result.
        std::string plainBack = "kept";
        QVERIFY(userid::user::decrypt(text, plainBack));
        QCOMPARE(plainBack, "kept" + zeroFilled(plain));
    }

    void encryptDrawsNewSeeds()
    {
        const std::string first = field("same value");
        const std::string second = field("same value");
        QVERIFY(first != second);
        // Comparing only the seed parts shows that the fields differ because a new seed was drawn,
        // and not merely in their cipher text.
        QVERIFY(first.substr(0, first.find('&')) != second.substr(0, second.find('&')));
    }

    void emptyValueIsRefused()
    {
        std::string text = "untouched";
        // A refused value leaves the output exactly as it was.
        QVERIFY(!userid::user::encrypt(std::string(), text));
        QCOMPARE(text, std::string("untouched"));
    }

    // Fields computed outside the system (CRC-32 of the derived words, then AES-128-CBC by the openssl
    // command) for the default derivation constants; negative and extreme seeds check the arithmetic shift
    // and the wrap-around of the derivation.
    void knownFields_data()
    {
        QTest::addColumn<std::string>("field");
        QTest::addColumn<std::string>("plain");
        // Each row pairs a field with the bytes it must decipher to; the highest-seed value is 30
        // bytes, hence two blocks and 64 hex digits.
        QTest::newRow("typical seed") << std::string("1700000123&E1E7EB4B66F2486ABE2EB2958D362EC6") << bytes("zhang三");
        QTest::newRow("negative seed") << std::string("-5&66A372DD7FC6F15672AE117127027EE6") << std::string("600");
        QTest::newRow("lowest seed") << std::string("-9223372036854775808&14D0F4250195A61D245FB29D0DF07685")
                                     << std::string("0123456789abcdef");
        QTest::newRow("highest seed")
            << std::string("9223372036854775807&7FD125FB2B4543ADA6EFA3CD7E3240F2B9F2B0B43D69FC68F243BB1837C6FF84")
            << bytes("用户名称测试用户名称");
    }

    void knownFields()
    {
        // QSKIP skips the whole function, so none of the rows run on such builds.
        if (!defaultDerivation())
            QSKIP("built with other derivation constants");
        QFETCH(std::string, field);
        QFETCH(std::string, plain);
        std::string out;
        QVERIFY(userid::user::decrypt(field, out));
        QCOMPARE(out, zeroFilled(plain));
    }

    void malformedFieldsAreRefused_data()
    {
        // Rows that are not about the cipher part use 32 valid upper-case digits, so each row
        // fails only for the fault named in it.
        const std::string block(32, 'A');
        QTest::addColumn<std::string>("field");
        QTest::newRow("empty") << std::string();
        QTest::newRow("no separator") << std::string("12") + block;
        QTest::newRow("no seed") << "&" + block;
        QTest::newRow("no cipher text") << std::string("12&");
        QTest::newRow("seed not a number") << "abc&" + block;
        QTest::newRow("seed with letters") << "12a&" + block;
        QTest::newRow("seed with sign only") << "-&" + block;
        QTest::newRow("seed with plus") << "+12&" + block;
        QTest::newRow("seed with space") << " 12&" + block;
        QTest::newRow("seed fraction") << "1.5&" + block;
        // The seed rows below go one past the largest and one below the smallest 64-bit value.
        QTest::newRow("seed too large") << "9223372036854775808&" + block;
        QTest::newRow("seed too small") << "-9223372036854775809&" + block;
        // 33 digits cannot form whole bytes; 16 digits are 8 bytes, half a block.
        QTest::newRow("odd digit count") << "12&" + block + "A";
        QTest::newRow("half a block") << "12&" + std::string(16, 'A');
        QTest::newRow("block and a half") << "12&" + block + std::string(16, 'A');
        QTest::newRow("lower-case digits") << "12&" + std::string(32, 'a');
        QTest::newRow("letter after F") << "12&" + std::string(31, 'A') + "G";
        // These two rows keep the length at 32 so that only the bad last character is refused; the
        // '\r' row covers a field left with a CRLF line end.
        QTest::newRow("second separator") << "12&" + std::string(31, 'A') + "&";
        QTest::newRow("line end") << "12&" + std::string(31, 'A') + "\r";
    }

    void malformedFieldsAreRefused()
    {
        QFETCH(std::string, field);
        std::string plain = "kept";
        // A refused field leaves the output unchanged rather than cleared.
        QVERIFY(!userid::user::decrypt(field, plain));
        QCOMPARE(plain, std::string("kept"));
    }

    void fileBytes()
    {
        userid::user writer;
        writer.usr = bytes("张三");
        writer.pwd = "pass word";
        // timeout_seconds is the numeric validity that set_tofile writes as the t line.
        writer.timeout_seconds = 600;
        QVERIFY(writer.set_tofile());

        const QByteArray data = readIdentityFile();
        QVERIFY(data.endsWith('\n'));
        // Dropping the final line feed before splitting keeps the trailing newline from adding an
        // empty fifth element.
        const QList<QByteArray> lines = data.left(data.size() - 1).split('\n');
        QCOMPARE(lines.size(), 4);
        const char keys[4] = {'u', 'p', 'l', 't'};
        // The l line holds the test clock's time at the moment of writing, 1700000000 after reset.
        const std::string plains[4] = {bytes("张三"), "pass word", "1700000000", "600"};
        for (int i = 0; i < 4; ++i) {
            const QString line = QString::fromLatin1(lines.at(i));
            // Each line is its key letter, '&', then a field whose cipher part consists of whole
            // 32-digit blocks.
            const QRegularExpression form(QStringLiteral("^%1&-?[0-9]+&([0-9A-F]{32})+$").arg(keys[i]));
            QVERIFY2(form.match(line).hasMatch(), qPrintable(line));
            std::string plain;
            // mid(2) strips the key letter and the ampersand, leaving the field itself.
            QVERIFY(userid::user::decrypt(lines.at(i).mid(2).toStdString(), plain));
            QCOMPARE(plain, zeroFilled(plains[i]));
        }

        userid::user reader;
        QVERIFY(reader.get_from_file());
        // After get_from_file the members hold the field text exactly as it follows "x&";
        // deciphering happens only in the accessors, and get_timeout_plain parses the result to a
        // number.
        QCOMPARE(reader.usr, lines.at(0).mid(2).toStdString());
        QCOMPARE(reader.pwd, lines.at(1).mid(2).toStdString());
        QCOMPARE(reader.login_time, lines.at(2).mid(2).toStdString());
        QCOMPARE(reader.timeout, lines.at(3).mid(2).toStdString());
        QCOMPARE(reader.get_usr_plain(), zeroFilled(bytes("张三")));
        QCOMPARE(reader.get_pwd_plain(), zeroFilled("pass word"));
        QCOMPARE(reader.get_timeout_plain(), 600L);
    }

    // An identity with an empty value is not written at all: the file keeps the last whole identity.
    void incompleteIdentityWritesNothing()
    {
        writeIdentityFile("old identity\n");
        userid::user noPassword;
        noPassword.usr = "alice";
        zorvex::FileError error;
        // A missing password is refused with EINVAL before anything touches the file, so the
        // earlier content survives.
        QVERIFY(!noPassword.set_tofile(&error));
        QCOMPARE(error.code, EINVAL);
        QCOMPARE(readIdentityFile(), QByteArray("old identity\n"));

        userid::user noName;
        noName.pwd = "secret";
        QVERIFY(!noName.set_tofile());
        QCOMPARE(readIdentityFile(), QByteArray("old identity\n"));
    }

    // Only the owner and the installation's group may read the identity, whatever the umask.
    void fileIsReadableByTheGroupOnly()
    {
        // With umask 0, any mode set_tofile left open would show, so the exact 0640 below shows
        // that it sets the mode itself.
        const mode_t previous = ::umask(0);
        userid::user writer;
        writer.usr = "alice";
        writer.pwd = "secret";
        writer.timeout_seconds = 600;
        // The result is checked only after the umask is restored, because a failing QVERIFY
        // returns at once and would leave umask 0 for the rest of the run.
        const bool written = writer.set_tofile();
        ::umask(previous);
        QVERIFY(written);
        QCOMPARE(QFile::permissions(identityPath()),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
        // No temporary or lock file may remain next to userid.dat.
        QCOMPARE(QDir(identityDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"userid.dat"});
    }

    void missingDirectoryWritesNothing()
    {
        QVERIFY(QDir(identityDir()).removeRecursively());
        userid::user identity;
        identity.usr = "alice";
        identity.pwd = "secret";
        identity.timeout_seconds = 600;
        // set_tofile does not create a missing directory; it fails instead.
        QVERIFY(!identity.set_tofile());
        QVERIFY(!QFileInfo::exists(identityDir()));
        userid::user reader;
        QVERIFY(!reader.get_from_file());
    }

    void expiry_data()
    {
        QTest::addColumn<qint64>("validity");
        QTest::addColumn<long>("elapsed");
        QTest::addColumn<bool>("expired");
        QTest::newRow("just written") << qint64(600) << 0L << false;
        QTest::newRow("one second left") << qint64(600) << 599L << false;
        // Exactly the validity still counts as valid, so expiry needs elapsed > validity; a clock
        // set back an hour gives negative elapsed time and is not expired.
        QTest::newRow("exactly the validity") << qint64(600) << 600L << false;
        QTest::newRow("one second over") << qint64(600) << 601L << true;
        QTest::newRow("one day over") << qint64(86400) << 86401L << true;
        QTest::newRow("clock set back") << qint64(600) << -3600L << false;
    }

    void expiry()
    {
        QFETCH(qint64, validity);
        QFETCH(long, elapsed);
        QFETCH(bool, expired);
        userid::user writer;
        writer.usr = "alice";
        writer.pwd = "secret";
        writer.timeout_seconds = validity;
        QVERIFY(writer.set_tofile());

        // The clock moves only after the write, so the reader sees exactly elapsed seconds since
        // the stored login time.
        testsupport::identityclock::advance(elapsed);
        userid::user reader;
        QVERIFY(reader.get_from_file());
        QCOMPARE(reader.get_timeout_flag_bool(), expired);
        QCOMPARE(reader.get_timeout_plain(), long(validity));
    }

    void lineOrderAndKeys_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("complete");
        // The {x} placeholders are filled with fresh fields by the test; the rows cover order,
        // unknown keys, lines without '&', and a later duplicate key replacing an earlier one.
        QTest::newRow("written order") << QByteArray("u&{u}\np&{p}\nl&{l}\nt&{t}\n") << true;
        QTest::newRow("other order") << QByteArray("t&{t}\nl&{l}\nu&{u}\np&{p}\n") << true;
        QTest::newRow("extra key") << QByteArray("u&{u}\nx&{x}\np&{p}\nl&{l}\nt&{t}\n") << true;
        QTest::newRow("line without separator") << QByteArray("u&{u}\ngarbage\np&{p}\nl&{l}\nt&{t}\n") << true;
        QTest::newRow("later line overrides") << QByteArray("u&{x}\np&{p}\nl&{l}\nt&{t}\nu&{u}\n") << true;
        QTest::newRow("no final line feed") << QByteArray("u&{u}\np&{p}\nl&{l}\nt&{t}") << true;
        QTest::newRow("no t line") << QByteArray("u&{u}\np&{p}\nl&{l}\n") << false;
        QTest::newRow("no u line") << QByteArray("p&{p}\nl&{l}\nt&{t}\n") << false;
        // An empty field, or a key letter without '&', leaves that value unset, so the identity is
        // incomplete.
        QTest::newRow("empty t field") << QByteArray("u&{u}\np&{p}\nl&{l}\nt&\n") << false;
        QTest::newRow("key letters only") << QByteArray("u\np\nl\nt\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
    }

    void lineOrderAndKeys()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, complete);
        // The {l} field carries the clock's start time, so complete rows also read as not expired.
        text.replace("{u}", QByteArray::fromStdString(field("alice")));
        text.replace("{x}", QByteArray::fromStdString(field("mallory")));
        text.replace("{p}", QByteArray::fromStdString(field("secret")));
        text.replace("{l}", QByteArray::fromStdString(field(std::to_string(c_lStart))));
        text.replace("{t}", QByteArray::fromStdString(field("600")));
        writeIdentityFile(text);

        userid::user reader;
        QCOMPARE(reader.get_from_file(), complete);
        if (complete) {
            QCOMPARE(reader.get_usr_plain(), zeroFilled("alice"));
            QCOMPARE(reader.get_pwd_plain(), zeroFilled("secret"));
            QCOMPARE(reader.get_timeout_plain(), 600L);
            QVERIFY(!reader.get_timeout_flag_bool());
        }
    }

    // Times that are not numbers, or fields that do not decipher, count as expired.
    void malformedTimesExpire_data()
    {
        QTest::addColumn<std::string>("login");
        QTest::addColumn<std::string>("validity");
        const std::string now = std::to_string(c_lStart);
        // Each row sets already-enciphered fields directly on the members, with no file involved.
        QTest::newRow("login letters") << field("abc") << field("600");
        QTest::newRow("validity letters") << field(now) << field("ten");
        QTest::newRow("digits then letters") << field(now) << field("60x");
        // A single zero byte deciphers to nothing but fill, leaving no digits to parse.
        QTest::newRow("only zero fill") << field(std::string(1, '\0')) << field("600");
        QTest::newRow("sign only") << field(now) << field("-");
        QTest::newRow("plus sign") << field(now) << field("+600");
        QTest::newRow("leading space") << field(now) << field(" 600");
        // Digits, a zero byte, then a letter: text after the fill must be empty, not ignored.
        QTest::newRow("bytes after the fill") << field(now) << field(std::string("600\0x", 5));
        QTest::newRow("validity too large") << field(now) << field("99999999999999999999");
        // Fields that fail to decipher also count as expired, as do the lowest 64-bit login time
        // and a negative validity.
        QTest::newRow("undecipherable login") << std::string("12&XYZ") << field("600");
        QTest::newRow("undecipherable validity") << field(now) << std::string("12&") + std::string(32, 'a');
        QTest::newRow("lowest login") << field("-9223372036854775808") << field("600");
        QTest::newRow("negative validity") << field(now) << field("-1");
    }

    void malformedTimesExpire()
    {
        QFETCH(std::string, login);
        QFETCH(std::string, validity);
        userid::user reader;
        reader.login_time = login;
        reader.timeout = validity;
        QVERIFY(reader.get_timeout_flag_bool());
    }

    void undecipherableValuesReadEmpty()
    {
        userid::user reader;
        reader.usr = "12&ABC";
        reader.pwd = "x&" + std::string(32, 'A');
        reader.timeout = "600";
        // Fields that do not decipher read as an empty string, and a timeout that is not an
        // enciphered field reads as -1.
        QCOMPARE(reader.get_usr_plain(), std::string());
        QCOMPARE(reader.get_pwd_plain(), std::string());
        QCOMPARE(reader.get_timeout_plain(), -1L);
    }

    // The userid/ directory is shared: a link planted under the file's name is neither read nor written through;
    // a write replaces the link itself.
    void plantedLinkRefused()
    {
        // The link points at another file under the prefix, planted where userid.dat belongs.
        const QString victim = zorvex::installPrefix() + "victim.txt";
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("u&1&AB\n");
        v.close();
        QVERIFY(QFile::link(victim, identityDir() + "/userid.dat"));

        userid::user reader;
        zorvex::FileError error;
        // Reading refuses the link with the Untrusted kind and leaves usr empty.
        QVERIFY(!reader.get_from_file(&error));
        QCOMPARE(error.kind, zorvex::FileError::Untrusted);
        QVERIFY(reader.usr.empty());

        userid::user writer;
        writer.usr = "alice";
        writer.pwd = "secret";
        writer.timeout_seconds = 3600;
        // Writing puts a regular file in place of the link: the link's target keeps its bytes, and
        // a later read succeeds.
        QVERIFY(writer.set_tofile());
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("u&1&AB\n"));
        QVERIFY(!QFileInfo(identityPath()).isSymLink());
        QVERIFY(reader.get_from_file());
    }
};

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestUserInfo)
#include "tst_userinfo.moc"
