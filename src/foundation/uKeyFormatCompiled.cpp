/*
 * Compiles a format's pattern and parameters once and reuses them from number to number.
 * CompiledWriter and CompiledReader pick the 3-byte or 6-byte texts and look them up in a cache of
 * their own thread, which rebuilds an entry when a text has changed and gives null when the texts
 * do not compile. The returned object belongs to that cache and holds working state, so it should
 * be used at once, on the same thread, and not be kept: a later lookup may replace it.
 */
#include "uKeyFormatCompiled.h"

#include "uException.h"
#include "uFormat.h"
#include "uKeyFormat.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

// AStr as UTF-8 in VOut; plain ASCII, what key numbers are written in, without a detour. True when
// the text is plain ASCII.
bool SubjectToUtf8(const QString& AStr, std::string& VOut)
{
    const QChar* p = AStr.constData();
    const qsizetype n = AStr.size();
    // One byte per character is right as long as the text is ASCII. The first other character
    // discards this work and converts the whole text: "1é" becomes the three bytes 31 C3 A9.
    VOut.resize(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        if (u >= 0x80) {
            const QByteArray a = AStr.toUtf8();
            VOut.assign(a.constData(), size_t(a.size()));
            return false;
        }
        VOut[size_t(i)] = char(u);
    }
    return true;
}

} // namespace

// ---- TKeyFormatWriter ---------------------------------------------------------------------------

TKeyFormatWriter::TKeyFormatWriter(const QString& APattern, const QString& AParams, const QString& AValidChars)
    : m_sPattern(APattern), m_sValidChars(AValidChars)
{
    // Has to come first, because Prepare needs the number of expressions to check the pattern
    // against. If Prepare declines, the writer still works, through Format in Write.
    m_oParser.Compile(AParams);
    m_fPrepared = m_oPattern.Prepare(APattern, m_oParser.GetExprCount());
    if (m_fPrepared)
        m_aBuffer.resize(size_t(m_oPattern.MaxLength()) + 1);
    for (const QChar c : AValidChars)
        if (c.unicode() < m_aValidAscii.size())
            m_aValidAscii.set(c.unicode());
}

QString TKeyFormatWriter::Write(const uint8_t* ABytes, int ACount)
{
    // Values stored by the expressions for the previous number must not reach this one.
    m_oParser.ClearStore();
    const std::vector<int64_t>& aValues = m_oParser.Evaluate(ABytes, ACount);
    if (m_fPrepared) {
        // Written into a buffer kept from number to number, then copied at its length: the result
        // does not carry the room the longest text would need.
        const qsizetype nLength = m_oPattern.Write(aValues.data(), m_aBuffer.data());
        ReplaceInvalidChars(reinterpret_cast<QChar*>(m_aBuffer.data()), nLength);
        return QString(reinterpret_cast<const QChar*>(m_aBuffer.data()), nLength);
    }
    std::vector<TFormatArg> aArgs;
    aArgs.reserve(aValues.size());
    for (const int64_t v : aValues)
        aArgs.emplace_back(v);
    QString sResult = Format(m_sPattern, aArgs);
    ReplaceInvalidChars(sResult.data(), sResult.size());
    return sResult;
}

void TKeyFormatWriter::WriteTo(const uint8_t* ABytes, int ACount, QString& VOut)
{
    if (!m_fPrepared) {
        VOut = Write(ABytes, ACount);
        return;
    }
    m_oParser.ClearStore();
    const std::vector<int64_t>& aValues = m_oParser.Evaluate(ABytes, ACount);
    const qsizetype nLength = m_oPattern.Write(aValues.data(), m_aBuffer.data());
    ReplaceInvalidChars(reinterpret_cast<QChar*>(m_aBuffer.data()), nLength);
    // The characters are already replaced in the writer's own buffer, so the caller's string is
    // only sized and filled, and can reuse the storage it has.
    VOut.resize(nLength);
    std::copy_n(m_aBuffer.data(), nLength, reinterpret_cast<char16_t*>(VOut.data()));
}

// Characters outside the valid ones, when there are valid ones, become "_".
void TKeyFormatWriter::ReplaceInvalidChars(QChar* VText, qsizetype ALength) const
{
    if (m_sValidChars.isEmpty())
        return;
    for (qsizetype i = 0; i < ALength; ++i)
        if (!IsValidChar(VText[i]))
            VText[i] = QLatin1Char('_');
}

// ---- TKeyFormatReader ---------------------------------------------------------------------------

TKeyFormatReader::TKeyFormatReader(const QString& APattern, const QString& AParams)
    : m_oRegEx(APattern), m_oMatcher(m_oRegEx)
{
    m_oParser.Compile(AParams);
    // Set once here and not for each text, since this parser only ever reads groups and is not
    // shared with writing.
    m_oParser.m_fStrParMode = true;
    m_oParser.SetX(nullptr, 0);
}

TKeyFormatReader::TResult TKeyFormatReader::Read(const QString& AStr, int64_t& VValue)
{
    const bool fAscii = SubjectToUtf8(AStr, m_sSubject);
    // Count includes the whole match, so 2 is the least that holds a group; a count of 3 gives
    // nGroups 2, with groups 1 and 2 stored at indexes 0 and 1.
    if (!m_oMatcher.Find(m_sSubject, fAscii) || m_oMatcher.Count() < 2)
        return TResult::rNoGroups;
    const int nGroups = m_oMatcher.Count() - 1;
    m_aGroups.resize(size_t(nGroups));
    for (int i = 0; i < nGroups; ++i)
        m_aGroups[size_t(i)] = m_oMatcher.Group(i + 1);
    // The groups are passed as views, so m_sSubject and m_aGroups have to stay unchanged until
    // Evaluate is done. That is why both are members and not temporaries.
    m_oParser.SetStrViews(m_aGroups.data(), nGroups);
    m_oParser.ClearStore();
    const std::vector<int64_t>& aValues = m_oParser.Evaluate();
    if (aValues.empty())
        return TResult::rNoValue;
    VValue = aValues.front();
    return TResult::rValue;
}

// ---- The compiled pairs of this thread ----------------------------------------------------------

namespace {

// Texts kept here share their data with the format's own until the format changes one, so the same
// data means the same text at once.
bool IsSameKeptText(const QString& AKept, const QString& AText)
{
    return (AKept.size() == AText.size() && AKept.constData() == AText.constData()) || AKept == AText;
}

template <typename T> class TPairCache
{
public:
    using TTexts = std::array<const QString*, 3>;

    template <typename Make> T* Get(const TKeyFormat* AFmt, bool AShort, const TTexts& ATexts, Make AMake)
    {
        TEntry* pEntry = Find(AFmt, AShort);
        // The address alone is not enough: a format may have been edited, or a new one may sit at
        // the address of a deleted one. Comparing the texts catches both, and the entry is then
        // rebuilt in its place.
        if (pEntry && pEntry->Holds(ATexts))
            return pEntry->oItem.get();
        if (!pEntry) {
            // While the cache grows, m_nNext equals the number of entries, so it names the one
            // just added. After the 16th it wraps to 0, and a 17th pair replaces the oldest slot.
            if (m_aEntries.size() < c_nMaxEntries)
                m_aEntries.emplace_back();
            pEntry = &m_aEntries[m_nNext];
            m_nNext = (m_nNext + 1) % c_nMaxEntries;
        }
        m_nLast = size_t(pEntry - m_aEntries.data());
        // If the address stayed after a failed build, a later call with the entry's old texts
        // would match it and be given an empty item.
        pEntry->pFmt = nullptr; // until the texts have compiled
        pEntry->oItem.reset();
        try {
            pEntry->oItem = AMake();
        } catch (const Exception&) {
            return nullptr; // texts that do not compile are not kept
        }
        pEntry->pFmt = AFmt;
        pEntry->fShort = AShort;
        for (size_t i = 0; i < ATexts.size(); ++i)
            pEntry->aTexts[i] = *ATexts[i];
        return pEntry->oItem.get();
    }

private:
    static constexpr size_t c_nMaxEntries = 16;

    struct TEntry
    {
        const TKeyFormat* pFmt = nullptr; // only compared, never used
        bool fShort = false;
        std::array<QString, 3> aTexts;
        std::unique_ptr<T> oItem;

        bool Holds(const TTexts& ATexts)
        {
            for (size_t i = 0; i < ATexts.size(); ++i) {
                if (!IsSameKeptText(aTexts[i], *ATexts[i]))
                    return false;
                // Returning false after some texts have been shared does no harm, because only
                // equal texts are swapped.
                if (aTexts[i].constData() != ATexts[i]->constData())
                    aTexts[i] = *ATexts[i]; // equal texts in other data: share it from now on
            }
            return true;
        }
    };

    TEntry* Find(const TKeyFormat* AFmt, bool AShort)
    {
        // Numbers are often handled in runs with one format, so the last entry is tried before the
        // scan. The size check covers a cache that is still empty.
        if (m_nLast < m_aEntries.size() && m_aEntries[m_nLast].pFmt == AFmt && m_aEntries[m_nLast].fShort == AShort)
            return &m_aEntries[m_nLast];
        for (size_t i = 0; i < m_aEntries.size(); ++i) {
            if (m_aEntries[i].pFmt == AFmt && m_aEntries[i].fShort == AShort) {
                m_nLast = i;
                return &m_aEntries[i];
            }
        }
        return nullptr;
    }

    std::vector<TEntry> m_aEntries;
    size_t m_nNext = 0;
    size_t m_nLast = 0;
};

} // namespace

TKeyFormatWriter* CompiledWriter(const TKeyFormat& AFmt, bool AShort)
{
    // A writer has a buffer and a parser store that change with each number, so threads must not
    // share one.
    thread_local TPairCache<TKeyFormatWriter> oCache;
    const QString& sPattern = AShort ? AFmt.m_sFPattern3 : AFmt.m_sFPattern6;
    const QString& sParams = AShort ? AFmt.m_sFParams3 : AFmt.m_sFParams6;
    // The valid characters are part of the key because the writer takes them over when it is
    // built; a change to them alone has to rebuild it.
    return oCache.Get(&AFmt, AShort, {&sPattern, &sParams, &AFmt.m_sValidChars},
                      [&] { return std::make_unique<TKeyFormatWriter>(sPattern, sParams, AFmt.m_sValidChars); });
}

TKeyFormatReader* CompiledReader(const TKeyFormat& AFmt, bool AShort)
{
    thread_local TPairCache<TKeyFormatReader> oCache;
    // A reader has only two texts, while the cache compares three. This constant fills the third
    // place and is the same on each call, so it never causes a rebuild.
    static const QString c_sNone;
    const QString& sPattern = AShort ? AFmt.m_sPPattern3 : AFmt.m_sPPattern6;
    const QString& sParams = AShort ? AFmt.m_sPParams3 : AFmt.m_sPParams6;
    return oCache.Get(&AFmt, AShort, {&sPattern, &sParams, &c_sNone},
                      [&] { return std::make_unique<TKeyFormatReader>(sPattern, sParams); });
}
