/*
 * Finds the text to show for a result code. ReturnCodeToText splits the codes by facility:
 * facility 4 is looked up in kOwnCodes, and everything else goes to SystemMessage, which tries
 * kSystemCodes first and then asks the C library for the text of an errno value. A code that none
 * of these knows gives an empty string, so callers must be ready for that. The tables are constant
 * and the message buffer is local, so calls share no changing state here.
 */
#include "foundation/uReturnCodes.h"

#include <QCoreApplication>
#include <cstring>

namespace {

// One row of a code table. Both tables are searched from the top, so row order has no meaning
// unless a code appears twice, when the first row wins.
struct TCodeText
{
    // Unsigned, to compare directly with the 0x8... literals, which are negative as HRESULT.
    uint32_t nCode;
    // For a row that is not fixed this is also the key under which the translation is found;
    // rewording it loses the existing translation.
    const char* pszText;
    bool fFixed; // never translated
};

// Must equal the context written in the QT_TRANSLATE_NOOP rows. Those need a literal for Qt's
// extraction tool, and with a different name here the lookup would fail and show the untranslated
// text.
constexpr const char* kContext = "ReturnCodes";

// QT_TRANSLATE_NOOP only marks a text for extraction and leaves it as it is; the translation
// happens in ReturnCodeToText. A new facility-4 code needs a row here, or it has no text.
const TCodeText kOwnCodes[] = {
    {0x80040101u, QT_TRANSLATE_NOOP("ReturnCodes", "There are not enough resources to complete the operation."), false},
    {0x80040102u, "WSAENETDOWN", true},
    {0x80040103u, "Abnormal program exit code.", true},
    {0x80040200u, QT_TRANSLATE_NOOP("ReturnCodes", "Port name is not correct."), false},
    {0x80040201u, QT_TRANSLATE_NOOP("ReturnCodes", "Port not found"), false},
    {0x80040202u, QT_TRANSLATE_NOOP("ReturnCodes", "Port access denied"), false},
    {0x80040203u, QT_TRANSLATE_NOOP("ReturnCodes", "The attempt to connect was rejected"), false},
    {0x80040205u, QT_TRANSLATE_NOOP("ReturnCodes", "Port opening error"), false},
    {0x80040206u, QT_TRANSLATE_NOOP("ReturnCodes", "Setup port error"), false},
    {0x80040207u, QT_TRANSLATE_NOOP("ReturnCodes", "Port read/write error"), false},
    {0x80040208u, "Send timeout", true},
    {0x80040209u, QT_TRANSLATE_NOOP("ReturnCodes", "No answer"), false},
    {0x8004020Au, QT_TRANSLATE_NOOP("ReturnCodes", "Bad answer"), false},
    {0x80040220u, QT_TRANSLATE_NOOP("ReturnCodes", "Unknown converter error"), false},
    {0x80040228u, QT_TRANSLATE_NOOP("ReturnCodes", "Controller not found"), false},
    {0x80040229u, QT_TRANSLATE_NOOP("ReturnCodes", "No connection with the converter"), false},
    {0x8004022Au, QT_TRANSLATE_NOOP("ReturnCodes", "Converter unsupport command"), false},
    {0x80040302u, QT_TRANSLATE_NOOP("ReturnCodes", "Controller nack"), false},
    {0x80040320u, QT_TRANSLATE_NOOP("ReturnCodes", "No connection with the controller"), false},
    {0x80040321u, QT_TRANSLATE_NOOP("ReturnCodes", "Incorrect event pointers"), false},
    {0x80040322u, QT_TRANSLATE_NOOP("ReturnCodes", "Incorrect email settings"), false},
    {0x80040323u, QT_TRANSLATE_NOOP("ReturnCodes", "Incorrect Telegram settings"), false},
    {0x80040324u, QT_TRANSLATE_NOOP("ReturnCodes", "Write validation: read data does not match recorded data"), false},
    {0x80040325u, QT_TRANSLATE_NOOP("ReturnCodes", "SmartCards error"), false},
    {0x80040326u, QT_TRANSLATE_NOOP("ReturnCodes", "The command is not supported in the current converter mode"),
     false},
    {0x80040327u, QT_TRANSLATE_NOOP("ReturnCodes", "Controller address is busy"), false},
    {0x80040328u, QT_TRANSLATE_NOOP("ReturnCodes", "Controller command not supported"), false},
    {0x80040338u, QT_TRANSLATE_NOOP("ReturnCodes", "Unknown keyword"), false},
    {0x80040339u, QT_TRANSLATE_NOOP("ReturnCodes", "Unexpected end of expression"), false},
    {0x8004033Au, QT_TRANSLATE_NOOP("ReturnCodes", "Unknown symbol"), false},
    {0x8004033Bu, QT_TRANSLATE_NOOP("ReturnCodes", "Expected '(' or '['"), false},
    {0x8004033Cu, QT_TRANSLATE_NOOP("ReturnCodes", "Expected ')' or ']'"), false},
    {0x8004033Du, QT_TRANSLATE_NOOP("ReturnCodes", "Bad suffix on number"), false},
    {0x8004033Eu, QT_TRANSLATE_NOOP("ReturnCodes", "Unexpected operator"), false},
    {0x80040402u, QT_TRANSLATE_NOOP("ReturnCodes", "Bootloader not started"), false},
    {0x80040403u, QT_TRANSLATE_NOOP("ReturnCodes", "Not found running firmware. Try restarting the device."), false},
    {0x80040404u, QT_TRANSLATE_NOOP("ReturnCodes", "Not suitable for this device model"), false},
    {0x80040405u, QT_TRANSLATE_NOOP("ReturnCodes", "Not suitable for this device number"), false},
    {0x80040406u, QT_TRANSLATE_NOOP("ReturnCodes", "Too large data firmware can be a mistake"), false},
    {0x80040407u, QT_TRANSLATE_NOOP("ReturnCodes", "Violated the sequence data"), false},
    {0x80040408u, QT_TRANSLATE_NOOP("ReturnCodes", "Compromise data integrity"), false},
    {0x80040409u, QT_TRANSLATE_NOOP("ReturnCodes", "Filesize does not match the request"), false},
    {0x8004040Au, QT_TRANSLATE_NOOP("ReturnCodes", "Another firmware error"), false},
    {0x8004040Bu, QT_TRANSLATE_NOOP("ReturnCodes", "Incorrect firmware image"), false},
};

// The system's own texts of the generic codes, which strerror cannot give.
const TCodeText kSystemCodes[] = {
    {0x80004001u, "Not implemented", true},
    {0x80004002u, "No such interface supported", true},
    {0x80004003u, "Invalid pointer", true},
    {0x80004004u, "Operation aborted", true},
    {0x80004005u, "Unspecified error", true},
    {0x8000FFFFu, "Catastrophic failure", true},
    {0x8000000Au, "The data necessary to complete this operation is not yet available", true},
    {0x8007000Eu, "Not enough memory resources are available to complete this operation", true},
    {0x80070057u, "The parameter is incorrect", true},
};

// strerror_r comes in a GNU form (returns the text) and a POSIX form (fills the buffer).
[[maybe_unused]] const char* ErrorText(int nResult, const char* pszBuf)
{
    // The return type of strerror_r selects the overload at compile time, so one of the two stays
    // unused on a given platform. In this POSIX form a non-zero result means failure and gives
    // empty text.
    return nResult == 0 ? pszBuf : "";
}
[[maybe_unused]] const char* ErrorText(const char* pszResult, const char*)
{
    // The GNU form may return a constant string and leave the buffer untouched, so the buffer must
    // not be read here.
    return pszResult;
}

QString StripMessageEnd(QString s)
{
    int n = s.size();
    // Blanks, control characters and full stops are taken off in any mix: "Access denied. \r\n"
    // becomes "Access denied", and a text of nothing else becomes empty. Full stops inside the
    // text stay.
    while (n > 0 && (s.at(n - 1).unicode() <= 32 || s.at(n - 1) == QLatin1Char('.')))
        --n;
    s.truncate(n);
    return s;
}

QString SystemMessage(uint32_t nCode)
{
    // Comes before the errno branch because some of these codes also have facility 7: 0x8007000E
    // would otherwise be looked up as errno 14.
    for (const TCodeText& t : kSystemCodes)
        if (t.nCode == nCode)
            return QString::fromLatin1(t.pszText);
    // The mask drops the top three bits, including the failure bit: 0x80070002 shifts to 0x8007
    // and leaves 7.
    const uint32_t nFacility = (nCode >> 16) & 0x1FFF;
    int nErr;
    // The failure bit is required too. 0x80070002 gives errno 2, while 0x00070002 is also too
    // large for a bare number and gets no text.
    if (nFacility == FACILITY_WIN32 && (nCode & 0x80000000u))
        nErr = static_cast<int>(nCode & 0xFFFF);
    else if (nCode < 0x10000u)
        nErr = static_cast<int>(nCode); // a bare system error number
    else
        return QString();
    // Zero is success, as in S_OK or 0x80070000, so the C library's text for "no error" is not
    // shown.
    if (nErr == 0)
        return QString();
    char buf[256];
    // Keeps the buffer a valid empty string even if strerror_r writes nothing to it.
    buf[0] = 0;
    const char* psz = ErrorText(strerror_r(nErr, buf, sizeof(buf)), buf);
    // The C library answers in the encoding of the locale. This also copies the text, which may
    // lie in buf, before buf goes out of scope.
    QString s = QString::fromLocal8Bit(psz);
    // The C library's placeholder for a number it does not know counts as no message.
    if (s.startsWith(QLatin1String("Unknown error")))
        return QString();
    return StripMessageEnd(s);
}

} // namespace

// For example 0x80040209 has facility 4 and gives the translation of "No answer", while 0x80070002
// goes to SystemMessage as errno 2.
QString ReturnCodeToText(HRESULT nCode)
{
    const uint32_t nUCode = static_cast<uint32_t>(nCode);
    if (HResultFacility(nCode) != FACILITY_ITF)
        return SystemMessage(nUCode);
    for (const TCodeText& t : kOwnCodes)
        if (t.nCode == nUCode)
            return t.fFixed ? QString::fromLatin1(t.pszText) : QCoreApplication::translate(kContext, t.pszText);
    return QString();
}
