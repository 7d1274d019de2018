/*
 * Keeps key formats in a list sorted by title, merges built-in ones from a JSON resource, and
 * turns key numbers into text and back through a chosen format. Writing evaluates the parameter
 * expressions over the number's bytes and fills the pattern with the values; reading matches a
 * regular expression and evaluates expressions over its groups. Both ask CompiledWriter or
 * CompiledReader first and take the slower steps here when that gives null, so that a bad text
 * raises its own error. The Try methods turn those exceptions into a result, a message and a
 * position.
 */
#include "uKeyFormat.h"

#include "Zyb.Application.h"
#include "uDecimalDigits.h"
#include "uFormat.h"
#include "uJson.h"
#include "uKeyFormatCompiled.h"
#include "uKeyNum.h"
#include "uRegEx.h"
#include "uZParser.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <bit>
#include <cstring>

// ---- TKeyFormat ---------------------------------------------------------------------------------

void TKeyFormat::Assign(const TKeyFormat& ASource)
{
    if (&ASource == this)
        return;
    m_nDbRecId = ASource.m_nDbRecId;
    m_sName = ASource.m_sName;
    m_sFPattern6 = ASource.m_sFPattern6;
    m_sFParams6 = ASource.m_sFParams6;
    m_sFPattern3 = ASource.m_sFPattern3;
    m_sFParams3 = ASource.m_sFParams3;
    m_sPPattern6 = ASource.m_sPPattern6;
    m_sPParams6 = ASource.m_sPParams6;
    m_sPPattern3 = ASource.m_sPPattern3;
    m_sPParams3 = ASource.m_sPParams3;
    m_sValidChars = ASource.m_sValidChars;
    m_fMark = ASource.m_fMark;
}

QString GetFormatName(const TKeyFormat* AFmt)
{
    return AFmt ? AFmt->m_sName : QString();
}

// ---- TKeyFormatList -----------------------------------------------------------------------------

TKeyFormatList::TKeyFormatList() = default;
TKeyFormatList::~TKeyFormatList() = default;

void TKeyFormatList::Delete(int AIndex)
{
    // Destroys the format, so pointers obtained from Items for it are dead afterwards. AIndex is
    // not checked here and has to lie in 0..Count()-1.
    m_oItems.erase(m_oItems.begin() + AIndex);
}

int TKeyFormatList::IndexOf(const TKeyFormat* AFmt) const
{
    // Compares addresses, not contents: a copy made with Assign is not found.
    for (size_t i = 0; i < m_oItems.size(); ++i)
        if (m_oItems[i].get() == AFmt)
            return int(i);
    return -1;
}

int TKeyFormatList::FindById(int64_t AId) const
{
    // Formats that are not stored share id 0, so a search for 0 gives the first of those rather
    // than one particular format.
    for (size_t i = 0; i < m_oItems.size(); ++i)
        if (m_oItems[i]->m_nDbRecId == AId)
            return int(i);
    return -1;
}

bool TKeyFormatList::SearchName(const QString& ATitle, int& VIndex) const
{
    // Relies on the list being sorted by the same ordinal comparison. A title changed directly
    // through Items, without RenameFormat, would break this search. With titles "A" and "C",
    // searching "B" gives false and VIndex 1, and "D" gives false and VIndex 2, which equals
    // Count().
    const auto it = std::lower_bound(m_oItems.begin(), m_oItems.end(), ATitle,
                                     [](const std::unique_ptr<TKeyFormat>& f, const QString& s) {
                                         return QString::compare(f->m_sName, s, Qt::CaseSensitive) < 0;
                                     });
    VIndex = int(it - m_oItems.begin());
    return it != m_oItems.end() && (*it)->m_sName == ATitle;
}

int TKeyFormatList::AddFormat(const QString& ATitle)
{
    auto oFmt = std::make_unique<TKeyFormat>();
    oFmt->m_sName = ATitle;
    return Insert(std::move(oFmt));
}

int TKeyFormatList::Insert(std::unique_ptr<TKeyFormat> AFmt)
{
    int nIndex = 0;
    // The found flag is ignored on purpose of position alone: a duplicate title is accepted and
    // goes in front of its equals. The title has to be read here, before AFmt is moved away below.
    SearchName(AFmt->m_sName, nIndex);
    m_oItems.insert(m_oItems.begin() + nIndex, std::move(AFmt));
    return nIndex;
}

int TKeyFormatList::RenameFormat(int AIndex, const QString& ATitle)
{
    // at() checks the index and throws when it is out of range, which covers the unchecked
    // accesses that follow.
    if (m_oItems.at(size_t(AIndex))->m_sName == ATitle)
        return AIndex;
    // The emptied slot is erased before Insert searches, because SearchName dereferences the
    // entries it visits and needs them sorted. Renaming "A" to "D" in "A", "B", "C" first leaves
    // "B", "C" and then inserts at 2, the index returned.
    std::unique_ptr<TKeyFormat> oFmt = std::move(m_oItems[size_t(AIndex)]);
    m_oItems.erase(m_oItems.begin() + AIndex);
    oFmt->m_sName = ATitle;
    return Insert(std::move(oFmt));
}

QString TKeyFormatList::GenerateKeyFormatName() const
{
    // A translation has to keep the %d: the number is what makes each try a different title, and
    // so what ends the loop below.
    const QString sPattern = QCoreApplication::translate("TKeyFormatList", "Format %d");
    for (int n = 1;; ++n) {
        const QString sName = Format(sPattern, {n});
        int nIndex = 0;
        if (!SearchName(sName, nIndex))
            return sName;
    }
}

void TKeyFormatList::LoadDefaultFormats()
{
    LoadDefaultFormatsFromJson(LoadKeyFormatsResource());
}

void TKeyFormatList::LoadDefaultFormatsFromJson(const QByteArray& AJson)
{
    const std::optional<TJSONValue> oRoot = JsonParse(AJson);
    const TJSONValue* pFormats = nullptr;
    if (!oRoot || !oRoot->is_object() || !JsonTryGetArray(*oRoot, "formats", pFormats))
        return;
    for (const TJSONValue& oItem : *pFormats) {
        QString sTitle;
        // An item that is no object or has no title is passed over alone; the items after it are
        // still merged.
        if (!oItem.is_object() || !JsonTryGetStr(oItem, "title", sTitle))
            continue;
        int nIndex = 0;
        if (SearchName(sTitle, nIndex))
            m_oItems[size_t(nIndex)]->m_fMark = false;
        else
            nIndex = AddFormat(sTitle);
        // Taken only now because AddFormat may have shifted the positions; nIndex is the one valid
        // after the insertion. A title repeated in the JSON reaches the same format again, and its
        // later texts win.
        TKeyFormat& f = *m_oItems[size_t(nIndex)];
        JsonTryGetStr(oItem, "f_pattern6", f.m_sFPattern6);
        JsonTryGetStr(oItem, "f_params6", f.m_sFParams6);
        JsonTryGetStr(oItem, "f_pattern3", f.m_sFPattern3);
        JsonTryGetStr(oItem, "f_params3", f.m_sFParams3);
        JsonTryGetStr(oItem, "p_pattern6", f.m_sPPattern6);
        JsonTryGetStr(oItem, "p_params6", f.m_sPParams6);
        JsonTryGetStr(oItem, "p_pattern3", f.m_sPPattern3);
        JsonTryGetStr(oItem, "p_params3", f.m_sPParams3);
        JsonTryGetStr(oItem, "valid_chars", f.m_sValidChars);
    }
}

QByteArray LoadKeyFormatsResource()
{
    // Registers the resource explicitly, which Qt needs when the resource is linked in from a
    // static library. The macro declares an external function, so it has to be used outside any
    // namespace.
    Q_INIT_RESOURCE(uKeyFormats);
    for (const QString& sPath :
         {QStringLiteral(":/lang/handbooks/RKEYFORMATS"), QStringLiteral(":/handbooks/RKEYFORMATS")}) {
        QFile f(sPath);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll();
    }
    return QByteArray();
}

// ---- TKeyNum with a key format ------------------------------------------------------------------

namespace {

// Numbers are written and read through the compiled pairs of uKeyFormatCompiled.h. A pair whose texts
// do not compile takes the steps below, which raise its error in the order the texts are used.
// Compiled forms are kept per thread, by their text; texts that do not compile are not kept, so their
// errors are raised every time.
template <typename T> class TCompiledCache
{
public:
    template <typename Make> std::shared_ptr<T> Get(const QString& AText, Make AMake)
    {
        // The shared pointer handed out keeps an item alive for its user even if a later call
        // empties the cache.
        if (const auto it = m_oItems.constFind(AText); it != m_oItems.cend())
            return *it;
        // Runs before the cache is touched, so an exception from AMake leaves the kept items as
        // they were.
        std::shared_ptr<T> oItem = AMake(AText);
        if (m_oItems.size() >= c_nMaxItems)
            m_oItems.clear();
        m_oItems.insert(AText, oItem);
        return oItem;
    }

private:
    static constexpr qsizetype c_nMaxItems = 64;
    QHash<QString, std::shared_ptr<T>> m_oItems;
};

std::shared_ptr<TRegEx> CompiledRegEx(const QString& APattern)
{
    thread_local TCompiledCache<TRegEx> oCache;
    return oCache.Get(APattern, [](const QString& s) { return std::make_shared<TRegEx>(s); });
}

// A parser with the expressions compiled and an empty set/get store, as a fresh one would be.
std::shared_ptr<TZParser> CompiledParser(const QString& AParams)
{
    // One parser object serves all uses of the same text on this thread, and its mode and inputs
    // remain from the last use. That is why FormatNum and EvalGroups each set the mode and both
    // inputs before evaluating.
    thread_local TCompiledCache<TZParser> oCache;
    std::shared_ptr<TZParser> oParser = oCache.Get(AParams, [](const QString& s) {
        auto o = std::make_shared<TZParser>();
        o->Compile(s);
        return o;
    });
    oParser->ClearStore();
    return oParser;
}

QString NoGroupsText()
{
    return QCoreApplication::translate("TKeyNum", "There are no groups in the template to parse the key number format");
}

// The first match of the reading pattern: the group texts from group 1 on. Fewer than one group
// (no match, or no group in the pattern) raises the "no groups" error.
QStringList MatchGroups(const QString& APattern, const QString& AStr)
{
    QStringList aGroups;
    if (!CompiledRegEx(APattern)->Match(AStr, aGroups) || aGroups.size() < 2)
        throw Exception(NoGroupsText());
    // Entry 0 is the whole match. Dropping it moves group 1 to index 0, where the expressions
    // expect it as d[0].
    aGroups.removeFirst();
    return aGroups;
}

// The parameter expression over the group texts; false when it yields no value.
bool EvalGroups(const QString& AParams, const QStringList& AGroups, int64_t& VValue)
{
    // Held in a local so that the parser outlives the reference to its values read below.
    const std::shared_ptr<TZParser> oParser = CompiledParser(AParams);
    oParser->m_fStrParMode = true;
    oParser->SetStrs(AGroups);
    oParser->SetX(nullptr, 0);
    const std::vector<int64_t>& aValues = oParser->Evaluate();
    if (aValues.empty())
        return false;
    // Only the first expression's value makes the number; further values are ignored.
    VValue = aValues.front();
    return true;
}

// Room for the decimal text of a number without a format.
constexpr size_t cbMaxDecimal = 24;

// The number's bytes as one decimal number, written to VOut (cbMaxDecimal bytes); returns its end.
char* DecimalText(const uint8_t (&ADallas)[TKeyNum::MaxLen], char* VOut)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits.
    static_assert(cbMaxDecimal >= 20);
    uint64_t n = 0;
    if constexpr (std::endian::native == std::endian::little && TKeyNum::MaxLen == 6) {
        // Two loads of the sizes the bytes come in: six bytes copied into a word on the stack and
        // read back as one would wait for the copy to reach memory.
        uint32_t nLo = 0;
        uint16_t nHi = 0;
        std::memcpy(&nLo, ADallas, sizeof nLo);
        std::memcpy(&nHi, ADallas + sizeof nLo, sizeof nHi);
        // Byte 0 is the lowest: bytes 01 02 00 00 00 00 give 0x0201, which is 513, and a 1 in byte
        // 4 alone gives 4294967296. All MaxLen bytes count whatever the number's length is.
        n = uint64_t(nLo) | uint64_t(nHi) << 32;
    } else if constexpr (std::endian::native == std::endian::little) {
        static_assert(TKeyNum::MaxLen <= sizeof n);
        std::memcpy(&n, ADallas, TKeyNum::MaxLen);
    } else {
        // Starts at the highest byte, so this builds the same value as the little-endian branches.
        for (int i = TKeyNum::MaxLen - 1; i >= 0; --i)
            n = (n << 8) | ADallas[i];
    }
    return WriteDecimalDigits(n, VOut);
}

TKeyNum NumFromValue(int64_t AValue, int ALen)
{
    uint8_t aBytes[8];
    // Splits the value by shifts, lowest byte first, so the order does not depend on the machine:
    // 513 becomes 01 02 followed by zeros. SetData then gets ALen as the count, so bits above that
    // length are not part of what it is asked to take.
    for (int i = 0; i < 8; ++i)
        aBytes[i] = uint8_t(uint64_t(AValue) >> (8 * i));
    TKeyNum r;
    r.SetData(aBytes, ALen);
    return r;
}

} // namespace

QString TKeyNum::FormatNum(const TKeyFormat* AFmt) const
{
    if (IsEmpty())
        return QString();
    // Each half of a dual number is written by itself, a keyboard code in <> and a plain number in
    // (), joined by "+". The plain halves come back through this method with the same format.
    if (IsDual()) {
        TKeyNum oLo, oHi;
        GetLoNumber(oLo);
        GetHiNumber(oHi);
        auto part = [AFmt](const TKeyNum& ANum, bool AKeybCode) {
            return AKeybCode ? QLatin1Char('<') + ANum.ToKeybCodeStr() + QLatin1Char('>')
                             : QLatin1Char('(') + ANum.FormatNum(AFmt) + QLatin1Char(')');
        };
        return part(oLo, IsFirstKeybCode()) + QLatin1Char('+') + part(oHi, IsSecondKeybCode());
    }
    if (!AFmt) {
        char aDigits[cbMaxDecimal];
        return QString::fromLatin1(aDigits, DecimalText(aDallas, aDigits) - aDigits);
    }
    // A 3-byte number without a 3-byte pattern is written with the 6-byte pair, but the
    // expressions still get only its three bytes.
    const bool fShort = nLen == 3 && !AFmt->m_sFPattern3.isEmpty();
    if (TKeyFormatWriter* pWriter = CompiledWriter(*AFmt, fShort))
        return pWriter->Write(aDallas, nLen);
    const std::shared_ptr<TZParser> oParser = CompiledParser(fShort ? AFmt->m_sFParams3 : AFmt->m_sFParams6);
    // EvalGroups may have used this same cached parser last, leaving string mode on and group
    // texts set; both are undone before the bytes are evaluated.
    oParser->m_fStrParMode = false;
    oParser->SetStrViews(nullptr, 0);
    const std::vector<int64_t>& aValues = oParser->Evaluate(aDallas, nLen);
    std::vector<TFormatArg> aArgs;
    aArgs.reserve(aValues.size());
    for (int64_t v : aValues)
        aArgs.emplace_back(v);
    QString sResult = Format(fShort ? AFmt->m_sFPattern3 : AFmt->m_sFPattern6, aArgs);
    if (!AFmt->m_sValidChars.isEmpty()) {
        // Applies to the finished text, including the pattern's literal characters: with only
        // digits valid, "12-34" becomes "12_34". The length does not change.
        for (QChar& c : sResult)
            if (!AFmt->m_sValidChars.contains(c))
                c = QLatin1Char('_');
    }
    return sResult;
}

char* TKeyNum::FormatDecimalTo(char* VOut) const
{
    static_assert(MaxDecimalChars >= cbMaxDecimal);
    // The caller takes the length from the returned end. For an empty number that is VOut itself,
    // so the length is 0.
    return IsEmpty() ? VOut : DecimalText(aDallas, VOut);
}

void TKeyNum::FormatNumTo(const TKeyFormat* AFmt, QString& VOut) const
{
    if (IsEmpty() || IsDual()) {
        VOut = FormatNum(AFmt);
        return;
    }
    if (!AFmt) {
        char aDigits[cbMaxDecimal];
        const char* const pEnd = DecimalText(aDallas, aDigits);
        // Sized first, then filled in place; the digits are ASCII, so each char widens directly to
        // one UTF-16 unit.
        VOut.resize(pEnd - aDigits);
        std::copy(static_cast<const char*>(aDigits), pEnd, reinterpret_cast<char16_t*>(VOut.data()));
        return;
    }
    const bool fShort = nLen == 3 && !AFmt->m_sFPattern3.isEmpty();
    if (TKeyFormatWriter* pWriter = CompiledWriter(*AFmt, fShort)) {
        pWriter->WriteTo(aDallas, nLen, VOut);
        return;
    }
    // The texts did not compile; FormatNum repeats the attempt and raises the proper error.
    VOut = FormatNum(AFmt);
}

bool TKeyNum::TryFormatNum1(const TKeyFormat* AFmt, QString& VStr, QString* VErrorText, int* VErrorPos,
                            bool* VPatternError) const
{
    // Cleared first, so a failure leaves an empty text and not the caller's old one.
    VStr.clear();
    auto fail = [&](const QString& AText, int APos, bool APattern) {
        if (VErrorText)
            *VErrorText = AText;
        if (VErrorPos)
            *VErrorPos = APos;
        if (VPatternError)
            *VPatternError = APattern;
        return false;
    };
    try {
        VStr = FormatNum(AFmt);
        return true;
    } catch (const EZParserException& e) {
        // Handlers are tried in order, so the parser's error comes before the general one and
        // keeps its position. Position 5 in the exception is reported as 4; -1 below means no
        // position is known.
        return fail(e.Message(), e.m_nPos - 1, false);
    } catch (const Exception& e) {
        return fail(e.Message(), -1, true);
    }
}

QString TKeyNum::FormatNumDef(const TKeyFormat* AFmt, const QString& ADefault) const
{
    try {
        // An empty number is no error: it gives empty text, not ADefault.
        return FormatNum(AFmt);
    } catch (const Exception&) {
        return ADefault;
    }
}

void TKeyNum::ParseStr1(const QString& AStr, const TKeyFormat* AFmt, bool AShortNum)
{
    if (!AFmt) {
        // In every branch of this method *this is assigned last, so an exception leaves the number
        // unchanged.
        const uint64_t n = StrToUInt64(AStr);
        *this = NumFromValue(int64_t(n), AShortNum ? 3 : 6);
        return;
    }
    // The choice looks at the 3-byte parameters, whereas writing looks at the 3-byte pattern. When
    // they are empty, a short number is read with the 6-byte pair and gets length 6.
    const bool fShort = AShortNum && !AFmt->m_sPParams3.isEmpty();
    const int nLength = fShort ? 3 : 6;
    if (TKeyFormatReader* pReader = CompiledReader(*AFmt, fShort)) {
        int64_t nValue = 0;
        const TKeyFormatReader::TResult nResult = pReader->Read(AStr, nValue);
        if (nResult == TKeyFormatReader::TResult::rNoGroups)
            throw Exception(NoGroupsText());
        TKeyNum oNum;
        // Expressions that yield no value are not an error: the result is then a number that has
        // only had its length set.
        oNum.SetLength(nLength);
        if (nResult == TKeyFormatReader::TResult::rValue)
            oNum = NumFromValue(nValue, nLength);
        *this = oNum;
        return;
    }
    // Matching comes before the parameters are compiled, so a bad pattern or a text that does not
    // match is reported ahead of an error in the parameters.
    const QStringList aGroups = MatchGroups(fShort ? AFmt->m_sPPattern3 : AFmt->m_sPPattern6, AStr);
    int64_t nValue = 0;
    TKeyNum oNum;
    oNum.SetLength(nLength);
    if (EvalGroups(fShort ? AFmt->m_sPParams3 : AFmt->m_sPParams6, aGroups, nValue))
        oNum = NumFromValue(nValue, nLength);
    *this = oNum;
}

bool TKeyNum::TryParseStr1(const QString& AStr, const TKeyFormat* AFmt, bool AShortNum, QString* VErrorText,
                           int* VErrorPos, bool* VPatternError)
{
    auto fail = [&](const QString& AText, int APos, bool APattern) {
        if (VErrorText)
            *VErrorText = AText;
        if (VErrorPos)
            *VErrorPos = APos;
        if (VPatternError)
            *VPatternError = APattern;
        return false;
    };
    try {
        ParseStr1(AStr, AFmt, AShortNum);
        return true;
    } catch (const ERegularExpressionError& e) {
        // The offset is recovered from the message text. The pattern flag tells the caller which
        // text the position belongs to: true for the pattern, false for the parameters.
        return fail(e.Message(), GetRegExErrorPosFromExceptMsg(e.Message()), true);
    } catch (const EZParserException& e) {
        return fail(e.Message(), e.m_nPos - 1, false);
    } catch (const Exception& e) {
        return fail(e.Message(), -1, true);
    }
}

bool TKeyNum::TryParseStr2(const QString& AStr, const TKeyFormat* AFmt)
{
    if (!AFmt) {
        uint64_t n = 0;
        if (!TryStrToUInt64(AStr, n))
            return false;
        *this = NumFromValue(int64_t(n), 6);
        return true;
    }
    const struct
    {
        const QString& sPattern;
        const QString& sParams;
        int nLength;
    } aPairs[] = {{AFmt->m_sPPattern6, AFmt->m_sPParams6, 6}, {AFmt->m_sPPattern3, AFmt->m_sPParams3, 3}};
    // The 6-byte pair is tried first, so a text that both pairs can read becomes a 6-byte number.
    for (const auto& rPair : aPairs) {
        if (rPair.sPattern.isEmpty())
            continue;
        try {
            int64_t nValue = 0;
            bool fValue = false;
            // nLength also selects the pair inside CompiledReader, so it has to agree with the
            // texts in the same row of aPairs.
            if (TKeyFormatReader* pReader = CompiledReader(*AFmt, rPair.nLength == 3))
                fValue = pReader->Read(AStr, nValue) == TKeyFormatReader::TResult::rValue;
            else
                fValue = EvalGroups(rPair.sParams, MatchGroups(rPair.sPattern, AStr), nValue);
            // Unlike in ParseStr1, a pair that matches but yields no value does not count as
            // success, and the next pair gets its turn.
            if (fValue) {
                *this = NumFromValue(nValue, rPair.nLength);
                return true;
            }
        } catch (const Exception&) {
            // this pair does not read the text; the next one may
        }
    }
    return false;
}

int TKeyNum::GetRegExErrorPosFromExceptMsg(const QString& AMsg)
{
    int32_t nOffset = 0;
    // The format has to follow the wording of the regular expression error. A message with "at
    // offset 7:" gives 7, and any other wording gives -1.
    if (ScanStr(AMsg, QStringLiteral("Error in regular expression at offset %d: %s"), {&nOffset}) < 1)
        return -1;
    return nOffset;
}
