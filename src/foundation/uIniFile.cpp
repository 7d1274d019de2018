#include "foundation/uIniFile.h"

#include "foundation/uCodePage.h"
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

void TIniFile::LoadFromText(const QString& AText)
{
    m_aSections.clear();
    TSection* pCurrent = nullptr;
    const QStringList aLines = AText.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& sRaw : aLines) {
        const QString sLine = Trim(sRaw);
        if (sLine.isEmpty() || sLine.startsWith(QLatin1Char(';')) || sLine.startsWith(QLatin1Char('#')))
            continue;
        if (sLine.startsWith(QLatin1Char('[')) && sLine.endsWith(QLatin1Char(']'))) {
            const QString sName = Trim(sLine.mid(1, sLine.size() - 2));
            pCurrent = nullptr;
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
        if (pCurrent == nullptr || nEq <= 0)
            continue;
        pCurrent->m_aValues.emplace_back(Trim(sLine.left(nEq)), Trim(sLine.mid(nEq + 1)));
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
    for (const auto& [sKey, sValue] : pSection->m_aValues)
        if (SameName(sKey, AKey))
            return &sValue;
    return nullptr;
}
