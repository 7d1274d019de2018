#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// A Format pattern prepared once for a fixed number of signed 64-bit values, as the key formats write
// the values of their parameter lists: text, "%%", and the placeholders d, u and x with index, "-",
// width and precision. Write gives what Format gives for the same values, without reading the pattern
// again. A pattern with anything else (another type, a "*", a placeholder past the values, a broken
// placeholder) is not prepared: Prepare returns false and the caller keeps to Format, which writes it
// or raises its error.
class TIntFormat
{
public:
    bool Prepare(const QString& APattern, int AValueCount);
    // Writes the text of the prepared pattern with AValues (as many as prepared for) to VOut, which
    // has room for MaxLength() characters; returns the length written.
    qsizetype Write(const int64_t* AValues, char16_t* VOut) const;
    // The longest text Write can write.
    qsizetype MaxLength() const { return m_nMaxLength; }

private:
    struct TPiece
    {
        qsizetype nTextFrom = 0; // text of the pattern written as it stands (nArg < 0)
        qsizetype nTextLen = 0;
        int nArg = -1;
        char16_t cType = 0; // 'd', 'u' or 'x'
        bool fLeft = false;
        int nWidth = -1;
        int nPrecision = -1;
        // No width and a precision of at most 1: a value below the base is its one digit.
        bool fBare = false;
    };

    void AddText(qsizetype AFrom, qsizetype ALen);
    static char16_t* WriteValue(const TPiece& APiece, int64_t AValue, char16_t* VOut);

    QString m_sPattern;
    std::vector<TPiece> m_aPieces;
    qsizetype m_nMaxLength = 0;
};
