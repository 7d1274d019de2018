#pragma once

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

// One argument of Format: an integer (its width remembered, so that %u and %x of a negative 32-bit
// value give 32-bit results), a floating-point number, a text or a pointer.
class TFormatArg
{
public:
    enum class TKind : uint8_t { Int, UInt, Float, Str, Ptr };

    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    TFormatArg(T v)
        : m_kind(std::is_signed_v<T> ? TKind::Int : TKind::UInt), m_b64(sizeof(T) == 8)
    {
        if constexpr (std::is_signed_v<T>)
            m_nInt = static_cast<int64_t>(v);
        else
            m_nUInt = static_cast<uint64_t>(v);
    }
    template <typename T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
    TFormatArg(T v) : TFormatArg(static_cast<std::underlying_type_t<T>>(v))
    {
    }
    TFormatArg(double v) : m_kind(TKind::Float), m_rFloat(v) {}
    TFormatArg(float v) : m_kind(TKind::Float), m_rFloat(v) {}
    TFormatArg(const QString& s) : m_kind(TKind::Str), m_pStr(&s) {}
    TFormatArg(const char16_t* s) : m_kind(TKind::Str), m_sOwned(QString::fromUtf16(s)) { m_pStr = &m_sOwned; }
    TFormatArg(const char* s) : m_kind(TKind::Str), m_sOwned(QString::fromUtf8(s)) { m_pStr = &m_sOwned; }
    TFormatArg(const void* p) : m_kind(TKind::Ptr), m_nUInt(reinterpret_cast<uintptr_t>(p)), m_b64(true) {}
    TFormatArg(const TFormatArg& o) : m_kind(o.m_kind), m_b64(o.m_b64), m_sOwned(o.m_sOwned)
    {
        m_nInt = o.m_nInt;
        m_nUInt = o.m_nUInt;
        m_rFloat = o.m_rFloat;
        m_pStr = o.m_pStr == &o.m_sOwned ? &m_sOwned : o.m_pStr;
    }
    TFormatArg& operator=(const TFormatArg&) = delete;

    TKind Kind() const { return m_kind; }
    bool Is64() const { return m_b64; }
    int64_t AsInt() const { return m_kind == TKind::Int ? m_nInt : static_cast<int64_t>(m_nUInt); }
    uint64_t AsUInt() const { return m_kind == TKind::Int ? static_cast<uint64_t>(m_nInt) : m_nUInt; }
    double AsFloat() const { return m_rFloat; }
    const QString& AsStr() const { return *m_pStr; }

private:
    TKind m_kind;
    int64_t m_nInt = 0;
    uint64_t m_nUInt = 0;
    double m_rFloat = 0;
    const QString* m_pStr = nullptr;
    bool m_b64 = false;
    QString m_sOwned;
};

// Delphi's Format: "%" [index ":"] ["-"] [width] ["." precision] type, with the types
// d (decimal; precision = minimum digits, zero-filled), u (unsigned), x (upper-case hexadecimal),
// e, f, g, n (thousands separated), m (as n), p (pointer), s (precision = maximum length) and "%%".
// Width and precision may be "*" (taken from the arguments). Numbers use "." as decimal separator
// and "," as thousands separator. A pattern that does not fit its arguments throws EConvertError.
// Patterns a user sets (key formats) may come here: a bad one raises EConvertError, and widths and
// precisions are capped; never hand such a pattern to a printf-style function.
QString Format(const QString& sFormat, std::initializer_list<TFormatArg> args);
// The same with a list of arguments built at run time.
QString Format(const QString& sFormat, const std::vector<TFormatArg>& args);
// A pattern that quotes one name ("Failed to execute \"%s\".") formatted with AName; a name that quotes a
// part of its own ('Connection to the converter "COM3"') is put in without the pattern's quotes, which
// would otherwise close it with two.
QString FormatQuotedName(const QString& APattern, const QString& AName);
