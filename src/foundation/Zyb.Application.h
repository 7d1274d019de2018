#pragma once

#include "foundation/uBits.h"

// The shared utility layer: command-line splitting, the format-driven text scanner, integer text,
// bit helpers, tick and date helpers, autostart, environment access and a few system queries.
// Everything here is stateless and may be called from any thread unless a note says otherwise.

#include "foundation/uDateTime.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <vector>

// ---- Command line ----------------------------------------------------------------------------------

class TCommandLineInfo
{
public:
    virtual ~TCommandLineInfo() = default;

    // The process arguments (program path excluded, empty arguments skipped), from the running
    // QCoreApplication; nothing when there is none. Main thread only.
    void ParseCommandLine();
    // The tokens of ACmdLine split as SplitCommandLine does; every token counts, the first included.
    // Nothing happens when the text holds no token.
    void ParseCommandLine(const QString& ACmdLine);
    // Feeds already split arguments: a leading "-" or "/" is removed and sets AFlag.
    void ParseArguments(const QStringList& AArgs);

protected:
    virtual void HandleParam(const QString& AParam, bool AFlag, bool ALast) = 0;
};

// Splits a command line by the Windows rules (blanks and tabs separate, double quotes group,
// 2n backslashes before a quote give n and the quote groups, 2n+1 give n and a literal quote, "" inside
// quotes gives a literal quote and closes the group; the first token is read as a program path: up to
// the closing quote when it begins with one, else to the next blank, with no backslash rules).
// Unlike the system call, an empty or blank text gives no token (and false) instead of the program path.
bool SplitCommandLine(const QString& sCmdLine, QStringList& tokens);

// The command line without its first token (leading characters up to U+0020 and "" pairs skipped,
// the token ends at the first character up to U+0020 outside quotes, then one blank is skipped).
QString SkipFirstCmdToken(const QString& sCmdLine);

// ---- Text scanning ---------------------------------------------------------------------------------

// Returns the text from nPos (1-based) up to the next cDelimiter. nPos moves just past the delimiter,
// or becomes 0 when there is none (the token runs to the end) or it was the last character.
QString NextToken(const QString& S, QChar cDelimiter, int& nPos);

// One destination of ScanStr. Numeric conversions store into any numeric destination (converted
// with C++ rules); %c stores into a QChar, a QString (one character) or a number (the code);
// %s stores only into a QString. A destination that cannot take the conversion ends the scan.
class TScanArg
{
public:
    enum class TKind : uint8_t
    {
        Char,
        Str,
        I8,
        U8,
        I16,
        U16,
        I32,
        U32,
        I64,
        U64,
        Dbl
    };
    TScanArg(QChar* p) : m_kind(TKind::Char), m_p(p) {}
    TScanArg(QString* p) : m_kind(TKind::Str), m_p(p) {}
    TScanArg(double* p) : m_kind(TKind::Dbl), m_p(p) {}
    // Any integer of 8 to 64 bits (int, long, qint64, uint8_t, ...), not bool.
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) TScanArg(T* p) : m_kind(KindOf<T>()), m_p(p) {}

    bool StoreInt(int64_t n) const;
    bool StoreDouble(double r) const;
    bool StoreChar(QChar c) const;
    bool StoreStr(const QString& s) const;

private:
    template <typename T> static constexpr TKind KindOf()
    {
        constexpr bool fSigned = std::is_signed_v<T>;
        if constexpr (sizeof(T) == 1)
            return fSigned ? TKind::I8 : TKind::U8;
        else if constexpr (sizeof(T) == 2)
            return fSigned ? TKind::I16 : TKind::U16;
        else if constexpr (sizeof(T) == 4)
            return fSigned ? TKind::I32 : TKind::U32;
        else
            return fSigned ? TKind::I64 : TKind::U64;
    }

    TKind m_kind;
    void* m_p;
};

// Reads fields of S as sFormat describes and returns the number of fields stored. Conversions after
// "%" (letter case ignored): c one character; d and l an integer (32 and 64 bits) from the longest
// run of "+-0123456789" (a run that does not convert stores 0 and still counts); x a hexadecimal
// run; f a floating-point number (sign, digits, E/e and the locale's decimal separator); s text up to
// a blank, the end, or the format character following "%s". Blanks in the format are skipped; any
// other format character is searched forward in the input (not matched in place). The format's last
// character is never processed. The scan ends after as many conversions as there are arguments.
int ScanStr(const QString& S, const QString& sFormat, std::initializer_list<TScanArg> args);

// ---- Numbers ---------------------------------------------------------------------------------------

bool IsHexDigit(QChar c);

// Integer text: optional leading blanks, an optional sign, then decimal digits, or hexadecimal
// digits after "$", "x", "X", "0x" or "0X"; nothing may follow; empty text is invalid. Decimal values
// must lie in the type's range; hexadecimal ones may use all bits of the type (so "$FFFFFFFF" is -1
// for a 32-bit signed value) and take the sign afterwards.
bool TryStrToInt(const QString& s, int32_t& nValue);
bool TryStrToInt64(const QString& s, int64_t& nValue);
bool TryStrToUInt32(const QString& s, uint32_t& nValue);
bool TryStrToUInt64(const QString& s, uint64_t& nValue);
int32_t StrToIntDef(const QString& s, int32_t nDefault);
int64_t StrToInt64Def(const QString& s, int64_t nDefault);
// Raise EConvertError "'%s' is not a valid integer value".
int32_t StrToInt(const QString& s);
int64_t StrToInt64(const QString& s);
uint64_t StrToUInt64(const QString& s);

// Digits "0"-"9" then "A", "B", ... (upper case only), taken from the last character with a place
// value growing by the base; fails on a digit not below the base and when the sum or a place value
// would exceed 0x7FFFFFFFFFFFFFFF. Empty text gives 0.
bool TryStrToUIntRadix(const QString& s, int nBase, uint64_t& nValue);
uint64_t StrToUIntRadixDef(const QString& s, int nBase, uint64_t nDefault);

// ---- Bits ------------------------------------------------------------------------------------------
// Bit numbers are taken modulo 32 (64 for the 64-bit forms); a bit beyond the variable's width
// changes nothing and tests false.

void SetByteBit(uint8_t& v, int nBit, bool fSet);
void SetWordBit(uint16_t& v, int nBit, bool fSet);
void SetDWordBit(uint32_t& v, int nBit, bool fSet);
void SetQWordBit(uint64_t& v, int nBit, bool fSet);
bool TestDWordBit(uint32_t v, int nBit);
bool TestQWordBit(uint64_t v, int nBit);
void SetByteMask(uint8_t& v, uint8_t nMask, bool fSet);
void SetDWordMask(uint32_t& v, uint32_t nMask, bool fSet);

// Raw access to a TBits' stored bytes.
struct TBitsHlpr
{
    static uint8_t* GetBitsPtr(TBits& bits) { return bits.Data(); }
    static const uint8_t* GetBitsPtr(const TBits& bits) { return bits.Data(); }
    static int GetByteSize(const TBits& bits) { return bits.ByteSize(); }
    // Copies min(nCount, byte size) bytes into the storage.
    static void LoadFromBuf(TBits& bits, const uint8_t* pBuf, int nCount);
    static void ClearAll(TBits& bits);
};

// ---- String arrays ---------------------------------------------------------------------------------

void StrArrayFromOpenArray(std::span<const QString> strings, QStringList& aArray);
void StrArrayFromOpenArray(std::initializer_list<QString> strings, QStringList& aArray);
// True when aArray holds exactly these strings in order (case-sensitive).
bool SameStrArray(std::span<const QString> strings, const QStringList& aArray);
bool SameStrArray(std::initializer_list<QString> strings, const QStringList& aArray);

// ---- Time ------------------------------------------------------------------------------------------

// Milliseconds from the tick count nFirst to nSecond; when the counter wrapped,
// 0xFFFFFFFF - nFirst + nSecond (one less than the wrapped difference).
uint32_t TickDiff(uint32_t nFirst, uint32_t nSecond);
// Milliseconds since the user's last keyboard or mouse input; 0 when that is unknown (no display or
// no screen-saver extension), so that nothing takes the user for idle.
uint32_t GetIdleMs();
// The whole-day part of dtDate plus the time-of-day fraction of dtTime.
TDateTime CombineDateTime(TDateTime dtDate, TDateTime dtTime);
// The executable file's modification time as a local date-time; 0 when unknown.
TDateTime GetModuleBuildTime();
// Reads "Mmm d yyyy hh:mm:ss" (an English month abbreviation, case-sensitive); false when the text is
// not such a date-time, leaving dt unchanged.
bool ParseCompileDate(const QString& sText, TDateTime& dt);

// ---- Files and system ------------------------------------------------------------------------------

// The file name without folder and last extension: the text after the last "\", "/" or ":", cut before
// the last "." when that comes after them.
QString ExtractFileTitle(const QString& sPath);

// Autostart at log-in through the desktop's autostart folder (see platform/uAutoStart.h).
bool SetAutoStart(bool fEnable, const QString& sName, const QString& sValue);
bool IsAutoStart(const QString& sName);

// Expands %NAME% references (and $NAME, ${NAME}) to the values of set variables; references to
// unset variables stay as written.
QString ExpandEnvStr(const QString& sText);
// The variable's value; empty when not set.
QString GetEnvVar(const QString& sName);
// Clears aList and adds every NAME=VALUE entry of the process environment except those beginning
// with "=".
void LoadEnvironment(QStringList& aList);
// True when an application is registered for what the ProgID stands for ("Excel.Application":
// XLSX workbooks; "com.sun.star.ServiceManager": ODS spreadsheets); false for other ProgIDs.
bool ProgIdExists(const QString& sProgId);
// The computer's host name; empty on failure.
QString GetComputerNameStr();
// C escapes: \a \b \t \n \v \f \r, \" and \\; other characters below 32 as "\x%.2x".
QString EscapeCStr(const QString& sText);
