#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringView>

// The single-byte code pages in which the program writes its text files (debug log, event logs,
// CSV tables, dBase tables): the "ANSI" code page and the older "OEM" code page of the same
// language. Windows-1252 and 437 by default, Windows-1251 and 866 when the user's locale writes in
// Cyrillic. The tables come from iconv and are built once per code page; every function here may be
// called from any thread.
//
// Encoding: a character the code page lacks becomes "?" (a surrogate pair gives one "?").
// Decoding: a byte the code page leaves undefined becomes the character with the byte's value
// (as U+0081 for the byte 0x81), so no byte is ever lost.

struct TCodePages
{
    int nAnsi;
    int nOem;
};

// The code pages that belong to a locale.
TCodePages CodePagesForLocale(const QLocale& locale);

// The program's ANSI and OEM code pages: those of the system locale unless SetCodePages chose others.
int GetACP();
int GetOEMCP();
// Replaces the program's code pages (tests, or a setting); a code page of 0 restores the locale's.
// Throws EConvertError when iconv does not know a code page or it is not single-byte.
void SetCodePages(int nAnsi, int nOem);

// True when iconv offers the code page as a single-byte character set.
bool IsCodePageSupported(int nCodePage);

// Conversions through any supported single-byte code page (EConvertError for an unknown one).
QByteArray StrToCodePage(QStringView s, int nCodePage);
QString CodePageToStr(const char* pData, qsizetype nLen, int nCodePage);
inline QString CodePageToStr(const QByteArray& a, int nCodePage)
{
    return CodePageToStr(a.constData(), a.size(), nCodePage);
}

// A code page looked up once, for writers and readers that convert many texts: the lookup of the
// functions below takes a lock and a search per call. Cheap to copy; any thread.
struct TCodePageTable;
class TCodePageCodec
{
public:
    // Throws EConvertError for an unknown code page.
    explicit TCodePageCodec(int nCodePage);
    // The program's ANSI code page as it is now.
    static TCodePageCodec Ansi();

    // Appends the bytes of s, as StrToCodePage gives them, to VOut.
    void AppendEncoded(QStringView s, QByteArray& VOut) const;
    // Writes the same bytes at pOut, which has room for s.size() of them; returns their end.
    char* EncodeInto(QStringView s, char* pOut) const;
    // The byte of every UTF-16 code unit, 0 where the code page has none (and for U+0000, which is
    // written as the byte 0); surrogates are written as EncodeInto writes them, not by this table.
    const uint8_t* ByteTable() const;
    QByteArray Encode(QStringView s) const;
    QString Decode(const char* pData, qsizetype nLen) const;
    // True when the bytes below 0x80 are ASCII and no other byte decodes to ASCII, so that text made
    // of ASCII can be read and written byte for byte.
    bool KeepsAscii() const;

private:
    explicit TCodePageCodec(const TCodePageTable& ATable);

    const TCodePageTable* m_pTable;
};

// Conversions through the program's ANSI code page.
QByteArray StrToAnsi(QStringView s);
QString AnsiToStr(const char* pData, qsizetype nLen);
inline QString AnsiToStr(const QByteArray& a)
{
    return AnsiToStr(a.constData(), a.size());
}

// Conversions through the program's OEM code page.
QByteArray StrToOem(QStringView s);
QString OemToStr(const char* pData, qsizetype nLen);
inline QString OemToStr(const QByteArray& a)
{
    return OemToStr(a.constData(), a.size());
}
