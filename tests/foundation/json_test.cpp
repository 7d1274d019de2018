/*
 * Checks the JSON layer: typed readers and writers for object members, the compact and the pretty
 * text, parsing with its limits, and loading and saving files. Many checks compare exact text or
 * bytes, so member order, number format and line breaks may not change unnoticed. Text is made by
 * JsonToText from a value filled by the JsonAdd functions, and JsonPrettyPrint then reshapes that
 * text. Readers return false and leave the out value alone when a member is missing or of the
 * wrong kind, a failed parse gives an empty optional, and file errors raise.
 */
#include "foundation/uException.h"
#include "foundation/uJson.h"
#include "support/SystemPython.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <random>

namespace {

TJSONValue Parsed(const char* text)
{
    auto v = JsonParse(QByteArray(text));
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(TJSONValue());
}

std::string Text(const TJSONValue& v)
{
    return JsonToText(v).toStdString();
}

// EXPECT is used because ASSERT needs a function returning void; a file that cannot be opened is
// reported and read as empty. Opening without the Text flag keeps \r\n as it is on disk, which the
// exact comparisons need.
QByteArray ReadJsonFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

TEST(Json, DatesAreWholeLocalSecondsSince1970)
{
    const struct
    {
        // Local time is counted as it stands, with no shift for a time zone: 29 February 2024 is
        // 1709164800 at midnight, and 13:14:15 adds 47655, which gives 1709212455. The 999
        // milliseconds are cut off. 0.0 means no date and adds no member.
        TDateTime dt;
        const char* expected; // the compact object after JsonAddDateTime
    } cases[] = {
        {EncodeDateTime(1970, 1, 1, 0, 0, 1, 0), R"({"d":1})"},
        {EncodeDateTime(1969, 12, 31, 23, 59, 59, 0), R"({"d":-1})"},
        {EncodeDateTime(2024, 2, 29, 13, 14, 15, 999), R"({"d":1709212455})"},
        {EncodeDateTime(1969, 12, 31, 23, 59, 58, 500), R"({"d":-1})"}, // truncated toward zero
        {EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), R"({"d":-2209226400})"},
        {0.0, "{}"},
    };
    for (const auto& c : cases) {
        TJSONValue obj = TJSONValue::object();
        JsonAddDateTime(obj, "d", c.dt);
        EXPECT_EQ(Text(obj), c.expected) << c.dt;
    }

    TDateTime dt = 123;
    EXPECT_TRUE(JsonTryGetDateTime(Parsed(R"({"d":1})"), "d", dt));
    EXPECT_DOUBLE_EQ(dt, EncodeDateTime(1970, 1, 1, 0, 0, 1, 0));
    EXPECT_TRUE(JsonTryGetDateTime(Parsed(R"({"d":-2209226400})"), "d", dt));
    EXPECT_DOUBLE_EQ(dt, EncodeDateTime(1899, 12, 29, 6, 0, 0, 0));
    // A stored 0 reads as the empty date 0.0, not as the first second of 1970.
    EXPECT_TRUE(JsonTryGetDateTime(Parsed(R"({"d":0})"), "d", dt));
    EXPECT_EQ(dt, 0.0);
    dt = 5;
    EXPECT_FALSE(JsonTryGetDateTime(Parsed(R"({"d":"1"})"), "d", dt));
    EXPECT_FALSE(JsonTryGetDateTime(Parsed(R"({"d":1.5})"), "d", dt));
    EXPECT_FALSE(JsonTryGetDateTime(Parsed("{}"), "d", dt));
    EXPECT_EQ(dt, 5.0);
}

// One reader over one JSON value: whether it succeeds and the value it gives as text.
enum class Reader
{
    Int,
    UInt,
    Int64,
    UInt64,
    Word,
    Byte,
    Float,
    Bool,
    Str
};

// One row of the table below. A refused read still has an expected value, the one RunReader put in
// beforehand: 77, or false for the bool reader.
struct ReadCase
{
    const char* json; // the value of member "v"
    Reader reader;
    bool ok;
    const char* value; // the out value after the call, as text
};

std::string RunReader(const TJSONValue& obj, Reader r, bool& ok)
{
    // Every out value starts at a sentinel, so a failing reader shows it left the value alone.
    switch (r) {
    case Reader::Int: {
        int32_t v = 77;
        ok = JsonTryGetInt(obj, "v", v);
        return std::to_string(v);
    }
    case Reader::UInt: {
        uint32_t v = 77;
        ok = JsonTryGetUInt(obj, "v", v);
        return std::to_string(v);
    }
    case Reader::Int64: {
        int64_t v = 77;
        ok = JsonTryGetInt64(obj, "v", v);
        return std::to_string(v);
    }
    case Reader::UInt64: {
        uint64_t v = 77;
        ok = JsonTryGetUInt64(obj, "v", v);
        return std::to_string(v);
    }
    case Reader::Word: {
        uint16_t v = 77;
        ok = JsonTryGetWord(obj, "v", v);
        return std::to_string(v);
    }
    case Reader::Byte: {
        uint8_t v = 77;
        ok = JsonTryGetByte(obj, "v", v);
        return std::to_string(v);
    }
    case Reader::Float: {
        double v = 77;
        ok = JsonTryGetFloat(obj, "v", v);
        return JsonFloatToText(v).toStdString();
    }
    case Reader::Bool: {
        // A bool has no spare value for a sentinel, so the table can show only that a refused read
        // did not turn it to true.
        bool v = false;
        ok = JsonTryGetBool(obj, "v", v);
        return v ? "true" : "false";
    }
    case Reader::Str: {
        QString v = "77";
        ok = JsonTryGetStr(obj, "v", v);
        return v.toStdString();
    }
    }
    return {};
}

TEST(Json, ReadersCheckKindAndRange)
{
    // Byte, Word, Int and Int64 refuse a number outside their range. UInt and UInt64 instead take
    // a negative number by its bits, so -1 becomes 4294967295 or 18446744073709551615, and for
    // UInt 4294967296, which is 2 to the power of 32, becomes 0. Str takes numbers, false and null
    // as text and succeeds on an object or array with an empty string, so its true result does not
    // prove that a string was stored.
    const ReadCase cases[] = {
        {"255", Reader::Byte, true, "255"},
        {"256", Reader::Byte, false, "77"},
        {"-1", Reader::Byte, false, "77"},
        {"65535", Reader::Word, true, "65535"},
        {"65536", Reader::Word, false, "77"},
        {"-1", Reader::Word, false, "77"},
        {"2147483647", Reader::Int, true, "2147483647"},
        {"-2147483648", Reader::Int, true, "-2147483648"},
        {"2147483648", Reader::Int, false, "77"},
        {"1.5", Reader::Int, false, "77"},
        {"\"12\"", Reader::Int, false, "77"},
        {"true", Reader::Int, false, "77"},
        {"-1", Reader::UInt, true, "4294967295"},
        {"4294967296", Reader::UInt, true, "0"}, // cut to 32 bits
        {"-9223372036854775808", Reader::Int64, true, "-9223372036854775808"},
        {"9223372036854775808", Reader::Int64, false, "77"},
        {"-9223372036854775808", Reader::UInt64, true, "9223372036854775808"},
        {"-1", Reader::UInt64, true, "18446744073709551615"},
        {"18446744073709551615", Reader::UInt64, true, "18446744073709551615"},
        {"3", Reader::Float, true, "3"},
        {"0.1", Reader::Float, true, "0.1"},
        {"\"0.1\"", Reader::Float, false, "77"},
        {"true", Reader::Bool, true, "true"},
        {"1", Reader::Bool, false, "false"},
        {"\"true\"", Reader::Bool, false, "false"},
        {"\"a\\tb\"", Reader::Str, true, "a\tb"},
        {"12", Reader::Str, true, "12"},
        {"-2.5", Reader::Str, true, "-2.5"},
        {"false", Reader::Str, true, "false"},
        {"null", Reader::Str, true, "null"},
        {"{\"x\":1}", Reader::Str, true, ""},
        {"[1]", Reader::Str, true, ""},
    };
    for (const auto& c : cases) {
        const TJSONValue obj = Parsed(("{\"v\":" + std::string(c.json) + "}").c_str());
        bool ok = false;
        const std::string value = RunReader(obj, c.reader, ok);
        EXPECT_EQ(ok, c.ok) << c.json << " reader " << int(c.reader);
        EXPECT_EQ(value, c.value) << c.json << " reader " << int(c.reader);
    }
}

TEST(Json, MissingMembersAndObjectsAndArrays)
{
    const TJSONValue obj = Parsed(R"({"o":{"a":1},"l":[1,2,3],"s":"x"})");
    int32_t n = 5;
    EXPECT_FALSE(JsonTryGetInt(obj, "none", n));
    EXPECT_FALSE(JsonTryGetInt(nullptr, n));
    EXPECT_EQ(n, 5);
    QString s = "keep";
    EXPECT_FALSE(JsonTryGetStr(nullptr, s));
    EXPECT_EQ(s, "keep");

    // JsonTryGetObject and JsonTryGetArray hand out a pointer to the member, which is good only
    // while obj lives. A refused call leaves q null.
    const TJSONValue* p = nullptr;
    EXPECT_TRUE(JsonTryGetObject(obj, "o", p));
    EXPECT_TRUE(JsonTryGetInt(*p, "a", n));
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(JsonTryGetObject(obj, "l", p));
    EXPECT_TRUE(JsonTryGetArray(obj, "l", p));
    EXPECT_EQ(JsonArrayCount(*p), 3);
    const TJSONValue* q = nullptr;
    EXPECT_FALSE(JsonTryGetArray(obj, "s", q));
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(JsonArrayCount(obj), 0);
    EXPECT_EQ(JsonGetValue(obj["l"], "a"), nullptr); // not an object
}

TEST(Json, WritersProduceTheExactCompactText)
{
    TJSONValue obj;
    JsonAddBool(obj, "b", true);
    JsonAddInt(obj, "i", -5);
    JsonAddUInt(obj, "u", 4294967295u);
    JsonAddInt64(obj, "i64", std::numeric_limits<int64_t>::min());
    // Written as a signed number: 2 to the power of 63 has only the top bit set, so it appears as
    // -9223372036854775808. JsonTryGetUInt64 at the end turns the same bits back into the
    // original.
    JsonAddUInt64(obj, "u64", 0x8000000000000000ull);
    JsonAddFloat(obj, "f1", 1.5);
    JsonAddFloat(obj, "f2", 100.0);
    JsonAddFloat(obj, "f3", 1e20);
    JsonAddFloat(obj, "f4", -1.5e-7);
    JsonAddFloat(obj, "f5", 1.0 / 3);
    JsonAddFloat(obj, "f6", 0.00001);
    JsonAddFloat(obj, "f7", std::nan(""));
    JsonAddStr(obj, "s", "Ä \"q\" /");
    JsonAddInt(obj, "i", 7); // replaces, keeps its place
    TJSONValue arr;
    JsonArrayAddStr(arr, "a");
    JsonArrayAddStr(arr, "C:\\x", true);
    obj["arr"] = arr;
    EXPECT_EQ(Text(obj), "{\"b\":true,\"i\":7,\"u\":4294967295,\"i64\":-9223372036854775808,"
                         "\"u64\":-9223372036854775808,\"f1\":1.5,\"f2\":100,\"f3\":1E20,\"f4\":-1.5E-7,"
                         "\"f5\":0.333333333333333,\"f6\":0.00001,\"f7\":null,\"s\":\"Ä \\\"q\\\" /\","
                         "\"arr\":[\"a\",\"C:\\\\x\"]}");

    uint64_t u = 0;
    EXPECT_TRUE(JsonTryGetUInt64(*JsonParse(JsonToText(obj)), "u64", u));
    EXPECT_EQ(u, 0x8000000000000000ull);
}

TEST(Json, FloatsAreWrittenWithFifteenSignificantDigits)
{
    // Plain notation holds up to 15 digits before the point, so 123456789012345 stays and 1e15
    // becomes 1E15. On the small side 0.00001 is still plain, as in the test above, and
    // 9.99999999999999e-6 takes an exponent. The 15th digit is rounded, which turns 2 / 3 into
    // 0.666666666666667. JSON has no infinity or NaN, so those become null.
    const struct
    {
        double v;
        const char* text;
    } cases[] = {
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e15, "1E15"},
        {0.0001234, "0.0001234"},
        {9.99999999999999e-6, "9.99999999999999E-6"},
        {-0.5, "-0.5"},
        {2.0 / 3, "0.666666666666667"},
        {-1234.5678, "-1234.5678"},
        {0.0, "0"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {5e-324, "4.94065645841247E-324"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonFloatToText(c.v).toStdString(), c.text) << c.v;
}

TEST(Json, StringsEscapeTheFourCharactersAndStayValid)
{
    // The path holds a real backslash and a real line feed. JsonEscapeStr doubles the first and
    // spells the second as \n, but leaves a quote alone.
    const QString path = QStringLiteral("C:\\Temp\n");
    EXPECT_EQ(JsonEscapeStr(path), QStringLiteral("C:\\\\Temp\\n"));
    EXPECT_EQ(JsonEscapeStr("a\tb\rc\"d"), QStringLiteral("a\\tb\\rc\"d"));

    const struct
    {
        QString text;
        // Both settings give the same text for the path: its backslash is doubled once, not twice,
        // when bEscape is true.
        bool bEscape;
        const char* expected;
    } cases[] = {
        {path, true, R"({"s":"C:\\Temp\n"})"},
        {path, false, R"({"s":"C:\\Temp\n"})"},
        {"tab\there\r", true, R"({"s":"tab\there\r"})"},
        {QString("bell") + QChar(7) + QChar(0x1F), false, R"({"s":"bell\u0007\u001f"})"},
        {QString("\b\f"), false, R"({"s":"\b\f"})"},
    };
    for (const auto& c : cases) {
        TJSONValue obj;
        JsonAddStr(obj, "s", c.text, c.bEscape);
        const QByteArray text = JsonToText(obj);
        EXPECT_EQ(text.toStdString(), c.expected);
        QString back;
        ASSERT_TRUE(JsonTryGetStr(*JsonParse(text), "s", back));
        EXPECT_EQ(back, c.text);
    }
}

TEST(Json, PrettyPrintFollowsTheLineRules)
{
    const struct
    {
        const char* compact;
        // Exact text, with \r\n breaks and two spaces per level. In the first two rows the order
        // of the members decides: the array that comes before the object is split after its 1,
        // while the one after the object's closing brace stays on one line.
        const char* pretty;
    } cases[] = {
        // An array is split after its first element unless a closing brace came before it.
        {R"({"n":1,"a":[1,2],"o":{"s":"x,y"}})",
         "{\r\n  \"n\": 1,\r\n  \"a\": [1,\r\n  2],\r\n  \"o\": {\r\n    \"s\": \"x,y\"\r\n  }\r\n}"},
        {R"({"o":{"k":true},"a":[1,2,3]})", "{\r\n  \"o\": {\r\n    \"k\": true\r\n  },\r\n  \"a\": [1, 2, 3]\r\n}"},
        // Objects in an array are joined on the line of the closing brace.
        {R"({"l":[{"a":1},{"b":2}]})", "{\r\n  \"l\": [{\r\n    \"a\": 1\r\n  }, {\r\n    \"b\": 2\r\n  }]\r\n}"},
        // An empty object keeps the indent it opened; the brace after it gets no line break.
        {R"({"e":{}})", "{\r\n  \"e\": {\r\n      }}"},
        {"{}", "{\r\n  }"},
        // An escaped quote and a backslash before the closing quote do not confuse the string end.
        {R"({"q":"a\",b","p":"c:\\","z":[1]})",
         "{\r\n  \"q\": \"a\\\",b\",\r\n  \"p\": \"c:\\\\\",\r\n  \"z\": [1]\r\n}"},
        // The array flag is not nested: after the inner "]" the next comma breaks the line.
        {R"({"m":[[1,2],[3,4]]})", "{\r\n  \"m\": [[1,\r\n  2],\r\n  [3,\r\n  4]]\r\n}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonPrettyPrint(QByteArray(c.compact), 2).toStdString(), c.pretty) << c.compact;
        // The pretty text is still the same JSON.
        const auto back = JsonParse(JsonPrettyPrint(QByteArray(c.compact), 2));
        ASSERT_TRUE(back.has_value()) << c.compact;
        EXPECT_EQ(Text(*back), c.compact);
    }
}

// Random documents with the characters the writer and the pretty printer must treat with care.
TJSONValue RandomValue(std::mt19937& rng, int depth)
{
    // Structural characters inside strings are where a printer that works on text can go wrong: a
    // comma or brace there must not break the line. The array also holds the literal's closing
    // zero, so the draw below uses the size minus one.
    static const char16_t pool[] = u"a\"\\/\t\n\r\b\f\x01\x1f{}[],: \u00e9\u20ac";
    // Beyond depth 3 only the four scalar kinds are drawn, which ends the recursion: containers
    // stand at depths 0 to 3 and nothing lies deeper than 4.
    const int kind = depth > 3 ? int(rng() % 4) : int(rng() % 6);
    switch (kind) {
    case 0: {
        QString s;
        const int len = int(rng() % 8);
        for (int i = 0; i < len; ++i)
            s += QChar(pool[rng() % (std::size(pool) - 1)]);
        return s.toStdString();
    }
    case 1:
        return int64_t(rng()) - int64_t(rng());
    case 2:
        return rng() % 2 == 0;
    case 3:
        // A 64th part is exact in binary and short in decimal, at most 1562.484375, so 15 digits
        // write it without loss. An arbitrary double might not come back equal.
        return double(int(rng() % 100000)) / 64;
    case 4: {
        TJSONValue a = TJSONValue::array();
        for (int i = int(rng() % 4); i > 0; --i)
            a.push_back(RandomValue(rng, depth + 1));
        return a;
    }
    default: {
        TJSONValue o = TJSONValue::object();
        // The counter keeps the names in one object apart, and the random ending of a quote and a
        // comma puts the same difficult characters into names.
        for (int i = int(rng() % 4); i > 0; --i)
            o["k" + std::to_string(i) + (rng() % 2 ? "\"," : "")] = RandomValue(rng, depth + 1);
        return o;
    }
    }
}

TEST(Json, RandomDocumentsSurviveWritingAndPrettyPrinting)
{
    // The seed is fixed, so a failing document comes up again on the next run of the same build.
    std::mt19937 rng(20261214);
    for (int i = 0; i < 300; ++i) {
        TJSONValue doc = TJSONValue::object();
        doc["v"] = RandomValue(rng, 0);
        const QByteArray compact = JsonToText(doc);
        const auto back = JsonParse(compact);
        ASSERT_TRUE(back.has_value()) << compact.toStdString();
        EXPECT_EQ(*back, doc) << compact.toStdString();
        const auto pretty = JsonParse(JsonPrettyPrint(compact, 2));
        ASSERT_TRUE(pretty.has_value()) << JsonPrettyPrint(compact, 2).toStdString();
        EXPECT_EQ(*pretty, doc) << compact.toStdString();
    }
}

TEST(Json, ParseRejectsMalformedTextAndRepairsRawStrings)
{
    // In order: nothing at all, an open object, a missing value, a trailing comma, a missing
    // comma, text after the end, and a string whose byte C3 is not followed by a UTF-8
    // continuation byte.
    for (const char* bad : {"", "{", "{\"a\":}", "{\"a\":1,}", "[1 2]", "{\"a\":1}x", "\"\xC3\x28\""})
        EXPECT_FALSE(JsonParse(QByteArray(bad)).has_value()) << bad;

    // Raw control characters and lone backslashes from older writers read as themselves.
    const auto v = JsonParse(QByteArray("{\"p\":\"C:\\Temp\\new\tx\",\"q\":\"\\u0041\"}"));
    ASSERT_TRUE(v.has_value());
    QString s;
    ASSERT_TRUE(JsonTryGetStr(*v, "p", s));
    EXPECT_EQ(s, QStringLiteral("C:\\Temp\new\tx")); // "\n" is a valid escape, "\T" is not
    ASSERT_TRUE(JsonTryGetStr(*v, "q", s));
    EXPECT_EQ(s, "A");
}

// A crafted text of deep nesting must not take the stack: it is refused before parsing, with a reason.
TEST(Json, ParseRefusesNestingDeeperThanTheLimit)
{
    auto Nested = [](int n, const char* pOpen, const char* pClose) {
        QByteArray a;
        for (int i = 0; i < n; ++i)
            a += pOpen;
        a += "1";
        for (int i = 0; i < n; ++i)
            a += pClose;
        return a;
    };
    QString sWhy;
    EXPECT_TRUE(JsonParse(Nested(JsonMaxDepth, "[", "]"), &sWhy).has_value());
    EXPECT_TRUE(JsonParse(Nested(JsonMaxDepth, "{\"a\":", "}")).has_value());
    // The last two texts are never closed, so they are also malformed. That the reason is still
    // the depth shows that nesting is judged ahead of syntax.
    for (const QByteArray& a : {Nested(JsonMaxDepth + 1, "[", "]"), Nested(100000, "{\"a\":", "}"),
                                QByteArray(1000000, '['), "{\"a\":" + QByteArray(600, '[')}) {
        sWhy.clear();
        EXPECT_FALSE(JsonParse(a, &sWhy).has_value());
        EXPECT_EQ(sWhy, QStringLiteral("its objects and arrays nest deeper than 512 levels"));
    }
    // Brackets inside strings, escaped quotes among them, are text and do not nest.
    const QByteArray aText = "{\"s\":\"" + QByteArray(2000, '[') + "\\\"" + QByteArray(2000, '{') + "\"}";
    const auto v = JsonParse(aText, &sWhy);
    ASSERT_TRUE(v.has_value());
    QString s;
    ASSERT_TRUE(JsonTryGetStr(*v, "s", s));
    // 2000 brackets, one quote and 2000 braces: the backslash that escapes the quote is not
    // counted.
    EXPECT_EQ(s.size(), 4001);
    sWhy.clear();
    EXPECT_FALSE(JsonParse("{\"a\":", &sWhy).has_value());
    EXPECT_EQ(sWhy, QStringLiteral("it is not valid JSON"));
}

// googletest builds a new fixture for each test, so each has its own empty directory, which
// QTemporaryDir removes afterwards. Path only joins names and creates nothing.
class JsonFile : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    QString Path(const QString& name) const { return m_dir.filePath(name); }
};

TEST_F(JsonFile, SavesExactBytesWithoutBom)
{
    TJSONValue obj;
    JsonAddStr(obj, "name", QStringLiteral("Büro"));
    TJSONValue inner;
    JsonAddInt(inner, "x", 1);
    obj["inner"] = inner;
    obj["list"] = TJSONValue::array({1, 2});

    JsonSaveToFile(obj, Path("c.json"), false);
    // The first byte is the brace, so no byte-order mark was written, and ü is stored as the UTF-8
    // pair C3 BC.
    EXPECT_EQ(ReadJsonFile(Path("c.json")), QByteArray("{\"name\":\"B\xC3\xBCro\",\"inner\":{\"x\":1},\"list\":[1,2]}"));

    JsonSaveToFile(obj, Path("p.json"), true);
    EXPECT_EQ(ReadJsonFile(Path("p.json")),
              QByteArray("{\r\n  \"name\": \"B\xC3\xBCro\",\r\n  \"inner\": {\r\n    \"x\": 1\r\n  },\r\n"
                         "  \"list\": [1, 2]\r\n}"));

    const auto back = JsonLoadFromFile(Path("p.json"));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, obj);

    // Replacing keeps no trace of the longer old content.
    JsonSaveToFile(TJSONValue::object(), Path("p.json"), false);
    EXPECT_EQ(ReadJsonFile(Path("p.json")), QByteArray("{}"));
}

TEST_F(JsonFile, AnotherReaderAcceptsTheText)
{
    const QString python = SystemPython();
    if (!SystemPythonInstalled())
        GTEST_SKIP() << "python3 not installed";
    TJSONValue obj;
    JsonAddStr(obj, "s", QString("a\\b\tc\"d") + QChar(1) + QChar(0x263A));
    JsonAddUInt64(obj, "u", 0xFFFFFFFFFFFFFFFFull);
    JsonAddFloat(obj, "f", 1e-7);
    JsonSaveToFile(obj, Path("x.json"), true);

    QProcess p;
    // The script prints the string through ascii(), so the output stays plain ASCII whatever
    // encoding the console uses.
    p.start(python, {"-c",
                     "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8'));"
                     "print(ascii(d['s']), d['u'], d['f'])",
                     Path("x.json")});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // 0xFFFFFFFFFFFFFFFF arrives as -1, because JsonAddUInt64 writes the signed reading of the
    // bits. A foreign reader has to convert it back itself.
    EXPECT_EQ(p.readAllStandardOutput().trimmed().toStdString(), "'a\\\\b\\tc\"d\\x01\\u263a' -1 1e-07");
}

TEST_F(JsonFile, FailuresRaiseOrReportNone)
{
    // Two kinds of failure: a file that cannot be opened or is too large raises, while one that
    // opens but does not parse gives an empty optional. Callers have to handle both.
    EXPECT_THROW(JsonLoadFromFile(Path("missing.json")), EFOpenError);

    QFile f(Path("bad.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"a\":");
    f.close();
    EXPECT_FALSE(JsonLoadFromFile(Path("bad.json")).has_value());

    QFile bom(Path("bom.json"));
    ASSERT_TRUE(bom.open(QIODevice::WriteOnly));
    bom.write("\xEF\xBB\xBF{\"a\":1}");
    bom.close();
    EXPECT_TRUE(JsonLoadFromFile(Path("bom.json")).has_value());

    // A file above the size limit is refused before it is parsed (a sparse file: nothing to write).
    QFile big(Path("big.json"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(JsonMaxFileSize + 1));
    big.close();
    // EXPECT_THROW would not give access to the message, so the exception is caught by hand;
    // leaving the try without one is reported as a failure.
    try {
        JsonLoadFromFile(Path("big.json"));
        ADD_FAILURE() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("larger than 64 MB"))) << e.Message().toStdString();
    }

    ASSERT_TRUE(QDir(m_dir.path()).mkdir("sub"));
    // The target is an existing directory, so it cannot be written as a file. In the next line the
    // parent is missing, and saving raises instead of creating it.
    EXPECT_THROW(JsonSaveToFile(TJSONValue::object(), Path("sub"), false), EFCreateError);
    EXPECT_THROW(JsonSaveToFile(TJSONValue::object(), Path("nodir/x.json"), false), EFCreateError);
    EXPECT_FALSE(QFile::exists(Path("nodir/x.json")));
}

} // namespace
