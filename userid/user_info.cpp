#include "userid/user_info.h"

#include "core/paths.h"
#include "core/safefile.h"

#include <QFileInfo>

#include <openssl/evp.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <memory>
#include <vector>

// Constants of the key and IV derivation; the build passes them in (userid/CMakeLists.txt) so that the print
// path can be built with the same values.
#if !defined(ZORVEX_USERID_KEY_OFFSET) || !defined(ZORVEX_USERID_KEY_SHIFT) || !defined(ZORVEX_USERID_IV_OFFSET) ||    \
    !defined(ZORVEX_USERID_IV_SHIFT)
#error "The identity file's derivation constants are not defined"
#endif
static_assert(ZORVEX_USERID_KEY_SHIFT >= 1 && ZORVEX_USERID_KEY_SHIFT <= 63, "key shift count outside 1-63");
static_assert(ZORVEX_USERID_IV_SHIFT >= 1 && ZORVEX_USERID_IV_SHIFT <= 63, "IV shift count outside 1-63");

namespace userid {
namespace {

constexpr std::size_t c_uBlockSize = 16; // AES block: key, IV and cipher text granularity
constexpr const char *c_szDirName = "userid";
constexpr const char *c_szFileName = "userid.dat";
// Readable by the installation's group (the print path's account is a member), never by other users.
constexpr mode_t c_uFileMode = 0640;
constexpr char c_cSeparator = '&';
constexpr qint64 c_llMaxFileSize = 64 * 1024; // an identity file is four short lines
// Line keys of the identity file.
constexpr const char *c_szKeyUser = "u";
constexpr const char *c_szKeyPassword = "p";
constexpr const char *c_szKeyLoginTime = "l";
constexpr const char *c_szKeyTimeout = "t";

QString identityDir()
{
    return zorvex::installPrefix() + QLatin1String(c_szDirName);
}

long systemTime()
{
    return static_cast<long>(std::time(nullptr));
}

std::atomic<TimeSource> s_fnTime{&systemTime};

// Four 64-bit values (seed - offset, seed >> shift arithmetically, seed << shift, seed + offset), each taken
// least significant byte first through CRC-32, give the four big-endian words of the output. The arithmetic
// is done on unsigned values so that no seed a file can hold overflows.
void derive(std::int64_t seed, std::uint64_t offset, unsigned shift, unsigned char *out)
{
    const std::uint64_t u = static_cast<std::uint64_t>(seed);
    const std::uint64_t signFill = seed < 0 ? ~(~std::uint64_t(0) >> shift) : 0;
    const std::uint64_t values[4] = {u - offset, (u >> shift) | signFill, u << shift, u + offset};
    for (int i = 0; i < 4; ++i) {
        unsigned char bytes[8];
        for (int b = 0; b < 8; ++b)
            bytes[b] = static_cast<unsigned char>(values[i] >> (8 * b));
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), bytes, sizeof bytes);
        out[4 * i] = static_cast<unsigned char>(crc >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(crc >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(crc >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(crc);
    }
}

void generatekey(std::int64_t seed, unsigned char *key)
{
    derive(seed, ZORVEX_USERID_KEY_OFFSET, ZORVEX_USERID_KEY_SHIFT, key);
}

void generateiv(std::int64_t seed, unsigned char *iv)
{
    derive(seed, ZORVEX_USERID_IV_OFFSET, ZORVEX_USERID_IV_SHIFT, iv);
}

// AES-128-CBC without padding over whole blocks.
bool aesCbc(bool encipher, std::int64_t seed, const std::vector<unsigned char> &in, std::vector<unsigned char> &out)
{
    unsigned char key[c_uBlockSize];
    unsigned char iv[c_uBlockSize];
    generatekey(seed, key);
    generateiv(seed, iv);

    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx || in.empty() || in.size() % c_uBlockSize != 0)
        return false;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv, encipher ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return false;
    out.assign(in.size(), 0);
    int len = 0;
    int tail = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &len, in.data(), static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + len, &tail) != 1 ||
        static_cast<std::size_t>(len + tail) != in.size())
        return false;
    return true;
}

// A decimal number as "%ld" writes it: an optional '-' and digits, within the 64-bit range.
bool parseDecimal(const std::string &text, std::int64_t &value)
{
    const std::size_t digits = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (text.size() == digits)
        return false;
    for (std::size_t i = digits; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return false;
    value = parsed;
    return true;
}

// A deciphered number: the digits up to the zero fill, which must be all that follows them.
bool parsePlainNumber(const std::string &plain, std::int64_t &value)
{
    const std::size_t end = plain.find('\0');
    if (end != std::string::npos && plain.find_first_not_of('\0', end) != std::string::npos)
        return false;
    return parseDecimal(plain.substr(0, end == std::string::npos ? plain.size() : end), value);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool decryptNumber(const std::string &field, std::int64_t &value)
{
    std::string plain;
    return user::decrypt(field, plain) && parsePlainNumber(plain, value);
}

} // namespace

TimeSource setTimeSource(TimeSource fn)
{
    return s_fnTime.exchange(fn ? fn : &systemTime);
}

std::string user::getpath()
{
    const QString dir = identityDir();
    if (!QFileInfo(dir).isDir())
        return std::string();
    return (dir + QLatin1Char('/') + QLatin1String(c_szFileName)).toStdString();
}

long user::gettime()
{
    return s_fnTime.load()();
}

bool user::encrypt(const std::string &plain, std::string &field)
{
    if (plain.empty())
        return false;
    // random() is never seeded: the time keeps seeds apart between runs.
    const std::int64_t seed =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(random()) + static_cast<std::uint64_t>(gettime()));

    const std::size_t padded = (plain.size() + c_uBlockSize - 1) / c_uBlockSize * c_uBlockSize;
    std::vector<unsigned char> buffer(padded, 0);
    std::copy(plain.begin(), plain.end(), buffer.begin());
    std::vector<unsigned char> cipher;
    if (!aesCbc(true, seed, buffer, cipher))
        return false;

    static const char c_szHex[] = "0123456789ABCDEF";
    std::string text = std::to_string(seed);
    text += c_cSeparator;
    for (unsigned char byte : cipher) {
        text += c_szHex[byte >> 4];
        text += c_szHex[byte & 0x0F];
    }
    field = text;
    return true;
}

bool user::decrypt(const std::string &field, std::string &plain)
{
    const std::size_t sep = field.find(c_cSeparator);
    if (sep == std::string::npos)
        return false;
    const std::string seedText = field.substr(0, sep);
    const std::string hexText = field.substr(sep + 1);
    std::int64_t seed = 0;
    if (hexText.empty() || !parseDecimal(seedText, seed))
        return false;
    // Two digits per byte and whole cipher blocks only.
    if (hexText.size() % (2 * c_uBlockSize) != 0)
        return false;

    std::vector<unsigned char> cipher(hexText.size() / 2);
    for (std::size_t i = 0; i < cipher.size(); ++i) {
        const int high = hexDigit(hexText[2 * i]);
        const int low = hexDigit(hexText[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        cipher[i] = static_cast<unsigned char>(high << 4 | low);
    }
    std::vector<unsigned char> out;
    if (!aesCbc(false, seed, cipher, out))
        return false;
    plain.append(out.begin(), out.end());
    return true;
}

bool user::set_tofile()
{
    return set_tofile(nullptr);
}

bool user::set_tofile(zorvex::FileError *error)
{
    const std::string lines[4][2] = {{c_szKeyUser, usr},
                                     {c_szKeyPassword, pwd},
                                     {c_szKeyLoginTime, std::to_string(gettime())},
                                     {c_szKeyTimeout, std::to_string(timeout_seconds)}};
    std::string text;
    for (const auto &line : lines) {
        std::string field;
        if (!encrypt(line[1], field)) {
            // An incomplete identity is not written at all: the file keeps the last whole one.
            if (error) {
                *error = zorvex::FileError();
                error->kind = zorvex::FileError::Failed;
                error->code = EINVAL;
                error->reason = QStringLiteral("identity field \"%1\" empty").arg(QLatin1String(line[0].c_str()));
            }
            return false;
        }
        text += line[0] + c_cSeparator + field + '\n';
    }
    // The userid/ directory is shared: the unit replaces the file whole and never writes through a link or into
    // another user's file. Only the installation's group and the print path may read the identity.
    const zorvex::FileError result =
        zorvex::writeSharedFile(identityDir(), QLatin1String(c_szFileName), QByteArray::fromStdString(text),
                                c_uFileMode);
    if (error)
        *error = result;
    return result.ok();
}

bool user::get_from_file()
{
    return get_from_file(nullptr);
}

bool user::get_from_file(zorvex::FileError *error)
{
    QByteArray contents;
    const zorvex::FileError result = zorvex::readSharedFile(identityDir(), QLatin1String(c_szFileName), contents,
                                                            c_llMaxFileSize);
    if (error)
        *error = result;
    if (!result.ok())
        return false;
    std::istringstream lines(contents.toStdString());

    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t sep = line.find(c_cSeparator);
        const std::string key = line.substr(0, sep);
        const std::string field = sep == std::string::npos ? std::string() : line.substr(sep + 1);
        if (key == c_szKeyUser)
            usr = field;
        else if (key == c_szKeyPassword)
            pwd = field;
        else if (key == c_szKeyLoginTime)
            login_time = field;
        else if (key == c_szKeyTimeout)
            timeout = field;
    }
    return !usr.empty() && !pwd.empty() && !timeout.empty() && !login_time.empty();
}

std::string user::get_usr_plain() const
{
    std::string plain;
    decrypt(usr, plain);
    return plain;
}

std::string user::get_pwd_plain() const
{
    std::string plain;
    decrypt(pwd, plain);
    return plain;
}

long user::get_timeout_plain() const
{
    std::int64_t seconds = 0;
    return decryptNumber(timeout, seconds) ? static_cast<long>(seconds) : -1;
}

bool user::get_timeout_flag_bool() const
{
    std::int64_t login = 0;
    std::int64_t validity = 0;
    if (!decryptNumber(login_time, login) || !decryptNumber(timeout, validity))
        return true;
    std::int64_t elapsed = 0;
    // A distance too large for 64 bits lies far outside any validity time.
    if (__builtin_sub_overflow(static_cast<std::int64_t>(gettime()), login, &elapsed))
        return true;
    return elapsed > validity;
}

} // namespace userid
