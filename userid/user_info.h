#pragma once

#include "core/safefile.h"

#include <cstdint>
#include <string>

// Identity record store: the user name, password and validity time that the print path reads from
// "userid.dat" in the installation's userid/ directory. Every field is enciphered with AES-128-CBC under a key
// and IV derived from a seed stored in clear beside it, as "<seed>&<HEX>".
namespace userid {

class user
{
public:
    // Plain UTF-8 before set_tofile(); the stored enciphered fields after get_from_file().
    std::string usr;
    std::string pwd;
    std::string login_time;           // after get_from_file(): enciphered time of writing
    std::string timeout;              // after get_from_file(): enciphered validity time
    std::int64_t timeout_seconds = 0; // before set_tofile(): validity time in seconds

    // "<prefix>userid/userid.dat" when the userid/ directory exists, otherwise "".
    static std::string getpath();
    // Seconds since 1970-01-01 00:00 UTC.
    static long gettime();

    // Replaces the file with the four lines from usr, pwd, timeout_seconds and the current time, mode 0640; true
    // when it was written. With an empty value nothing is written. The file is never written in place, through a
    // link or into another user's file; error (when given) says why it was not written.
    bool set_tofile();
    bool set_tofile(zorvex::FileError *error);
    // Reads the enciphered fields; true when all four are non-empty. A missing, refused (a link, a FIFO, another
    // user's file) or oversized file reads nothing; error (when given) says why.
    bool get_from_file();
    bool get_from_file(zorvex::FileError *error);

    // Enciphers a non-empty value into "<seed>&<HEX>".
    static bool encrypt(const std::string &plain, std::string &field);
    // Deciphers "<seed>&<HEX>" and appends every deciphered byte, zero fill included, to plain. A malformed
    // field leaves plain as it was and returns false.
    static bool decrypt(const std::string &field, std::string &plain);

    // Deciphered usr and pwd with their zero fill; empty when the field cannot be deciphered.
    std::string get_usr_plain() const;
    std::string get_pwd_plain() const;
    // Deciphered validity time in seconds; -1 when it is not a number.
    long get_timeout_plain() const;
    // True when the stored identity has expired, or when its login or validity time is not a number.
    bool get_timeout_flag_bool() const;
};

// Replaces the clock gettime() reads (tests); nullptr restores the system clock. Returns the previous one.
using TimeSource = long (*)();
TimeSource setTimeSource(TimeSource fn);

} // namespace userid
