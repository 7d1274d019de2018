/*
 * Parses INI text into a preamble and a list of sections, answers lookups from memory and turns
 * the same lists back into text. Both ways of reading a file decode it with DecodeText and hand it
 * to LoadFromText; they differ only in how they treat a file that can't be opened. Reads and
 * writes share FindSection and FindValue, so WriteString changes exactly the value that ReadString
 * would return. Nothing reaches the disk until UpdateFile is called.
 */
#include "foundation/uIniFile.h"

#include "foundation/uCodePage.h"
#include "foundation/uException.h"
#include "foundation/uSafeWrite.h"
#include "foundation/uStrUtils.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString DecodeText(const QByteArray& AData)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = decoder.decode(AData);
    // The choice holds for the whole file: a single invalid byte sequence discards the UTF-8
    // result and all bytes are read again as ANSI, so the two are never mixed.
    if (decoder.hasError())
        return AnsiToStr(AData.constData(), AData.size());
    if (s.startsWith(QChar(0xFEFF)))
        s.remove(0, 1);
    return s;
}

} // namespace

TIniFile::TIniFile(const QString& AFileName)
{
    QFile file(AFileName);
    if (file.open(QIODevice::ReadOnly))
        LoadFromText(DecodeText(file.readAll()));
}

TIniFile TIniFile::ForUpdate(const QString& AFileName)
{
    TIniFile ini;
    QFile file(AFileName);
    // Tells a missing file, which starts empty, from one that exists but won't open.
    if (!file.exists())
        return ini;
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
    ini.LoadFromText(DecodeText(file.readAll()));
    return ini;
}

void TIniFile::LoadFromText(const QString& AText)
{
    m_aSections.clear();
    m_aPreamble.clear();
    // Points into m_aSections, which may move its elements when it grows. It stays valid because a
    // section is added only in the header branch, which sets it again at once.
    TSection* pCurrent = nullptr;
    const QStringList aLines = AText.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // Lines that are no values are kept for writing back; lookups pass over them.
    auto keepLine = [&](const QString& ARaw) {
        // The empty key marks a line kept as it stands; FindValue passes over it and ToText writes
        // the value alone.
        if (pCurrent != nullptr)
            pCurrent->m_aValues.push_back({QString(), ARaw});
        else
            m_aPreamble.append(ARaw);
    };
    for (const QString& sRaw : aLines) {
        const QString sLine = Trim(sRaw);
        if (sLine.isEmpty())
            continue;
        if (sLine.startsWith(QLatin1Char(';')) || sLine.startsWith(QLatin1Char('#'))) {
            keepLine(sRaw);
            continue;
        }
        if (sLine.startsWith(QLatin1Char('[')) && sLine.endsWith(QLatin1Char(']'))) {
            const QString sName = Trim(sLine.mid(1, sLine.size() - 2));
            pCurrent = nullptr;
            // At most one section can match, since a repeated header continues the earlier section
            // instead of adding another.
            for (TSection& r : m_aSections)
                if (SameName(r.m_sName, sName))
                    pCurrent = &r;
            if (pCurrent == nullptr) {
                m_aSections.push_back({sName, {}});
                pCurrent = &m_aSections.back();
            }
            continue;
        }
        const qsizetype nEq = sLine.indexOf(QLatin1Char('='));
        // A line such as "=5" has no key and is kept raw, because an empty key is the mark of a
        // kept line. "a=b=c" splits at the first sign into "a" and "b=c".
        if (pCurrent == nullptr || nEq <= 0) {
            keepLine(sRaw);
            continue;
        }
        pCurrent->m_aValues.push_back({Trim(sLine.left(nEq)), Trim(sLine.mid(nEq + 1))});
    }
}

QStringList TIniFile::SectionNames() const
{
    QStringList a;
    for (const TSection& r : m_aSections)
        a.append(r.m_sName);
    return a;
}

bool TIniFile::SectionExists(const QString& ASection) const
{
    return FindSection(ASection) != nullptr;
}

bool TIniFile::ValueExists(const QString& ASection, const QString& AKey) const
{
    return FindValue(ASection, AKey) != nullptr;
}

QString TIniFile::ReadString(const QString& ASection, const QString& AKey, const QString& ADefault) const
{
    const QString* p = FindValue(ASection, AKey);
    // A key that is present with an empty value gives the empty text and not ADefault.
    return p != nullptr ? *p : ADefault;
}

const TIniFile::TSection* TIniFile::FindSection(const QString& ASection) const
{
    for (const TSection& r : m_aSections)
        if (SameName(r.m_sName, ASection))
            return &r;
    return nullptr;
}

const QString* TIniFile::FindValue(const QString& ASection, const QString& AKey) const
{
    const TSection* pSection = FindSection(ASection);
    if (pSection == nullptr)
        return nullptr;
    // Without the test for an empty key, looking up an empty name would return a kept comment
    // line.
    for (const TLine& r : pSection->m_aValues)
        if (!r.m_sKey.isEmpty() && SameName(r.m_sKey, AKey))
            return &r.m_sValue;
    return nullptr;
}

void TIniFile::WriteString(const QString& ASection, const QString& AKey, const QString& AValue)
{
    if (const QString* p = FindValue(ASection, AKey)) {
        *const_cast<QString*>(p) = AValue;
        return;
    }
    auto* pSection = const_cast<TSection*>(FindSection(ASection));
    if (pSection == nullptr) {
        m_aSections.push_back({ASection, {}});
        pSection = &m_aSections.back();
    }
    // The name is stored untrimmed and unescaped: a key "a=b" would be read back as key "a".
    pSection->m_aValues.push_back({AKey, AValue});
}

QString TIniFile::ToText() const
{
    static const QString kEol = QStringLiteral("\r\n");
    QString s;
    for (const QString& sLine : m_aPreamble)
        s += sLine + kEol;
    // Loading drops blank lines, so these separators don't pile up over repeated updates.
    if (!m_aPreamble.isEmpty())
        s += kEol;
    for (const TSection& r : m_aSections) {
        s += QLatin1Char('[') + r.m_sName + QLatin1Char(']') + kEol;
        for (const TLine& l : r.m_aValues)
            s += (l.m_sKey.isEmpty() ? l.m_sValue : l.m_sKey + QLatin1Char('=') + l.m_sValue) + kEol;
        s += kEol;
    }
    return s;
}

void TIniFile::UpdateFile(const QString& AFileName) const
{
    WriteFileSafely(AFileName, ToText().toUtf8(), false);
}
