// JSON text: the program's own writer, the pretty printer, the parser entry and the file helpers.
#include "foundation/uException.h"
#include "foundation/uFileUtils.h"
#include "foundation/uJson.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Works on the bytes of UTF-8 text. Bytes from 0x80 up belong to longer characters and are copied
// unchanged.
void AppendString(std::string& out, const std::string& s)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : s) {
        // char may be signed, and then a byte such as 0xC3 would be negative and pass the "below
        // 0x20" test. The unsigned value prevents that.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// Calls itself for members and elements, so the stack use grows with the nesting. JsonParse bounds
// that depth for text it reads; a value built in code has no such bound here.
void AppendValue(std::string& out, const TJSONValue& v)
{
    switch (v.type()) {
    case TJSONValue::value_t::object: {
        out += '{';
        bool bFirst = true;
        for (const auto& [key, member] : v.items()) {
            if (!bFirst)
                out += ',';
            bFirst = false;
            AppendString(out, key);
            out += ':';
            AppendValue(out, member);
        }
        out += '}';
        break;
    }
    case TJSONValue::value_t::array: {
        out += '[';
        bool bFirst = true;
        for (const auto& element : v) {
            if (!bFirst)
                out += ',';
            bFirst = false;
            AppendValue(out, element);
        }
        out += ']';
        break;
    }
    case TJSONValue::value_t::string:
        AppendString(out, v.get_ref<const std::string&>());
        break;
    case TJSONValue::value_t::boolean:
        out += v.get<bool>() ? "true" : "false";
        break;
    case TJSONValue::value_t::number_integer:
        out += std::to_string(v.get<int64_t>());
        break;
    case TJSONValue::value_t::number_unsigned:
        out += std::to_string(v.get<uint64_t>());
        break;
    case TJSONValue::value_t::number_float:
        out += JsonFloatToText(v.get<double>()).toStdString();
        break;
    // Null lands here, and so do the library's binary and discarded kinds, which have no JSON text
    // of their own.
    default:
        out += "null";
        break;
    }
}

// Turns what older writers left raw inside strings into valid JSON: control characters become
// \u00XX escapes, and a backslash that starts no valid escape stands for itself.
QByteArray RepairStrings(const QByteArray& src)
{
    static const char kHex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(src.size() + 16);
    bool bInStr = false;
    for (qsizetype i = 0; i < src.size(); ++i) {
        const auto c = static_cast<unsigned char>(src[i]);
        // Outside strings bytes are copied as they are, so a structural error stays in the text
        // and the second parse still fails on it.
        if (!bInStr) {
            bInStr = c == '"';
            out += char(c);
            continue;
        }
        if (c == '"') {
            bInStr = false;
            out += '"';
        } else if (c == '\\') {
            // A backslash as the last byte gets '\0' as its follower. That needs its own test
            // below, because strchr also finds the terminating zero of its list.
            const char next = i + 1 < src.size() ? src[i + 1] : '\0';
            if (next != '\0' && std::strchr("\"\\/bfnrtu", next) != nullptr) {
                out += '\\';
                out += next;
                ++i;
            } else {
                // The follower is not consumed and goes through the loop itself: a raw \d comes
                // out as \\d and reads back as backslash and d.
                out += "\\\\";
            }
        } else if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

// Whether the objects and arrays of the text nest at most ALimit deep; strings are skipped.
bool NestsWithin(const QByteArray& text, int ALimit)
{
    // Counts opening and closing brackets without matching their kinds, which is left to the
    // parser. Strings end at the same places as in RepairStrings, so a result for the raw text
    // holds for the repaired text too.
    int nDepth = 0;
    bool bInStr = false, bEscape = false;
    for (const char c : text) {
        if (bInStr) {
            if (bEscape)
                bEscape = false;
            else if (c == '\\')
                bEscape = true;
            else if (c == '"')
                bInStr = false;
        } else if (c == '"') {
            bInStr = true;
        } else if (c == '{' || c == '[') {
            // With a limit of 512, the 512th open bracket passes and the 513th ends the scan at
            // once.
            if (++nDepth > ALimit)
                return false;
        } else if (c == '}' || c == ']') {
            --nDepth;
        }
    }
    return true;
}

std::optional<TJSONValue> TryParse(const QByteArray& text)
{
    // The arguments mean no callback and no exceptions, so a syntax error comes back as a
    // discarded value. Passing both ends of the text keeps a zero byte inside it from cutting it
    // short.
    TJSONValue v = TJSONValue::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (v.is_discarded())
        return std::nullopt;
    return v;
}

} // namespace

// Lets snprintf do the rounding, then takes the digits and the exponent apart and lays them out
// again. For 1.5 the buffer holds 1.50000000000000e+00, which leaves the digits "15" and exponent
// 0, and so "1.5".
QByteArray JsonFloatToText(double AValue)
{
    if (!std::isfinite(AValue))
        return "null";
    // Covers -0.0 as well. Without this line zero would fail the size test below and come out as
    // "0E0".
    if (AValue == 0)
        return "0";
    // 15 significant digits, as d.dddddddddddddde[+-]x.
    char buf[40];
    // The longest result has a sign, 15 digits, a point, the e and a signed three-digit exponent:
    // 22 characters and the final zero, well within the buffer.
    std::snprintf(buf, sizeof buf, "%.14e", AValue);
    const char* p = buf;
    QByteArray sign;
    if (*p == '-') {
        sign = "-";
        ++p;
    }
    QByteArray digits;
    // Stops with p on the 'e', so that the exponent can be read from the next character.
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    const int nExp = std::atoi(p + 1);
    // Trailing zeros carry no value once the exponent is known. One digit is kept, as the layouts
    // below need a first digit.
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    QByteArray r = sign;
    // Plain notation covers sizes from 0.00001 up to exponent 14. The exponent is the one after
    // rounding: 999999999999999.9 rounds to 1.00000000000000e+15 and is written as 1E15.
    if (nExp < 15 && std::fabs(AValue) >= 0.00001) {
        if (nExp >= 0) {
            // The first nExp + 1 digits stand before the point, and stripped zeros are put back.
            // 123.45 has digits "12345" and exponent 2, giving "123" and ".45"; 100 has the single
            // digit "1" and is filled up to "100", without a point.
            QByteArray intPart = digits.left(nExp + 1);
            while (intPart.size() < nExp + 1)
                intPart += '0';
            r += intPart;
            if (digits.size() > nExp + 1)
                r += '.' + digits.mid(nExp + 1);
        } else {
            // 0.0015 has digits "15" and exponent -3, so two zeros go between the point and the
            // digits.
            r += "0." + QByteArray(-nExp - 1, '0') + digits;
        }
    } else {
        r += digits.left(1);
        if (digits.size() > 1)
            r += '.' + digits.mid(1);
        // A positive exponent gets no plus sign: 1E20, but 1.5E-7.
        r += 'E' + QByteArray::number(nExp);
    }
    return r;
}

QByteArray JsonToText(const TJSONValue& AValue)
{
    std::string out;
    AppendValue(out, AValue);
    return QByteArray::fromStdString(out);
}

// Rewrites the compact text character by character. Object members go one per line; the
// elements of an array stay on one line, joined by ", ", only while the last brace seen was a
// closing one; otherwise each further element starts a new line. The array flag is not nested
// (the first "]" clears it), and an empty object keeps the blanks of the indent it opened.
QByteArray JsonPrettyPrint(const QByteArray& ACompact, int ANIndent)
{
    std::string out;
    out.reserve(size_t(ACompact.size()) * 2);
    std::string indent;
    // Bounds the step to 0 to 64 blanks, so a negative ANIndent gives line breaks without indent
    // rather than a huge size.
    const std::string sStep(size_t(std::clamp(ANIndent, 0, 64)), ' ');
    bool bInStr = false, bEscape = false, bInArray = false, bLastBraceOpen = false, bNothingWritten = false;
    for (const char c : ACompact) {
        // String content is copied untouched, so commas, colons and braces in a text do not affect
        // the layout. bEscape keeps an escaped quote from ending the string.
        if (bInStr) {
            out += c;
            if (bEscape)
                bEscape = false;
            else if (c == '\\')
                bEscape = true;
            else if (c == '"')
                bInStr = false;
            continue;
        }
        switch (c) {
        case ',':
            // In [{"b":1},{"b":2}] the first "}" has cleared bLastBraceOpen, so the objects are
            // joined as "}, {". In {"a":[1,2]} the last brace seen is the opening one, so 2 starts
            // a new line.
            if (!bInArray || bLastBraceOpen) {
                out += ",\r\n";
                out += indent;
            } else {
                out += ", ";
            }
            bNothingWritten = false;
            break;
        case ':':
            out += ": ";
            break;
        case '{':
            out += "{\r\n";
            // The indent grows before it is written, so the first member already stands one level
            // deeper than its brace.
            indent += sStep;
            out += indent;
            bLastBraceOpen = true;
            bNothingWritten = true;
            break;
        case '}':
            // The indent shrinks before the brace is written, which lines it up with the level
            // outside. The minimum keeps the subtraction from wrapping when a text closes more
            // braces than it opened.
            indent.resize(indent.size() - std::min(sStep.size(), indent.size()));
            // An empty object gets no second line break: {} with indent 2 becomes "{", a line
            // break, two blanks and "}".
            if (!bNothingWritten)
                out += "\r\n";
            out += indent;
            out += '}';
            bLastBraceOpen = false;
            break;
        default:
            if (c == '[')
                bInArray = true;
            else if (c == ']')
                bInArray = false;
            else if (c == '"')
                bInStr = true;
            out += c;
            bNothingWritten = false;
        }
    }
    return QByteArray::fromStdString(out);
}

QByteArray JsonPrettyPrint(const TJSONValue& AValue, int ANIndent)
{
    return JsonPrettyPrint(JsonToText(AValue), ANIndent);
}

std::optional<TJSONValue> JsonParse(const QByteArray& AUtf8, QString* AWhy)
{
    // Deep nesting is refused before the library sees it: copying, comparing and writing values
    // recurse once per level, and a crafted text could exhaust the stack.
    if (!NestsWithin(AUtf8, JsonMaxDepth)) {
        if (AWhy)
            *AWhy = QStringLiteral("its objects and arrays nest deeper than %1 levels").arg(JsonMaxDepth);
        return std::nullopt;
    }
    // The text is tried as it stands first, so valid JSON is read without any rewriting, and the
    // repair pass is paid for just by texts that fail.
    if (auto v = TryParse(AUtf8))
        return v;
    if (auto v = TryParse(RepairStrings(AUtf8)))
        return v;
    if (AWhy)
        *AWhy = QStringLiteral("it is not valid JSON");
    return std::nullopt;
}

std::optional<TJSONValue> JsonLoadFromFile(const QString& AFileName, QString* AWhy)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
    QByteArray data;
    const bool fWhole = ReadAtMost(file, JsonMaxFileSize, data);
    // A read error is tested before the size, so the message names the real cause and a partly
    // read file does not reach the parser.
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
    if (!fWhole)
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". It is larger than %2 MB, more than any "
                                         "document of this program holds.")
                              .arg(AFileName)
                              .arg(JsonMaxFileSize / (1024 * 1024)));
    return JsonParse(data, AWhy);
}

void JsonSaveToFile(const TJSONValue& AObj, const QString& AFileName, bool APretty)
{
    // The whole text is built before the file is opened, so an exception while building it leaves
    // the disk untouched.
    const QByteArray text = APretty ? JsonPrettyPrint(AObj, 2) : JsonToText(AObj);
    QSaveFile file(AFileName);
    // The order matters: commit runs after the write took every byte, and it is what puts the new
    // content in place of the old file. If a step fails, QSaveFile drops its temporary data and
    // the existing file keeps its content.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, file.errorString()));
}
