#pragma once

// The BaseQ7T key base as the imports read it: a dBase table of keys in one of four record layouts,
// read directly rather than through TDBF. The whole file is checked and read when the reader is made,
// so a file that does not hold what its header announces is refused before anybody changes a key.
//
// Layouts: 1 fixed 64-byte records from offset 225 (header size minus 1 not a multiple of 32); 2 a
// first field "N"; 3 the same whose first record's N field is -1 (a header record, skipped); 4 the
// program's own layout, first field "ID", whose first record (KEYNUM "002E") is skipped. Records
// flagged deleted are read like the others. Main thread only.

#include "foundation/uBKey.h"
#include "foundation/uKeyNum.h"

#include <QString>
#include <cstdint>
#include <vector>

struct TKeyBaseRecord
{
    uint16_t nAttr = 0;     // the key type in the two low bits: 2 master, 3 blocking
    uint32_t nShortNum = 0; // the key data of layouts 1 to 3
    bool fShort = false;    // layout 4's SHORTNUM not 0
    QString sKeyText;       // the key-number text
    QString sComment;
};

class TKeyBaseReader
{
public:
    // Reads AFileName. Raises EFOpenError when it cannot be read and Exception with "Bad file format."
    // when its first byte is not 3, its layout is none of the four, or its header announces fields or
    // records the file does not hold.
    explicit TKeyBaseReader(const QString& AFileName);

    int Layout() const { return m_nLayout; }
    // The record count of the header, and the records of the layout (header records left out); the
    // number of a record, counted as the file counts them, is its index plus FirstRecord.
    int32_t HeaderRecordCount() const { return m_nHeaderCount; }
    int FirstRecord() const { return m_nFirst; }
    const std::vector<TKeyBaseRecord>& Records() const { return m_aRecords; }

    // The key type of an attribute word: 2 master, 3 blocking, anything else simple.
    static TKeyType AttrToKeyType(uint16_t AAttr);
    // A key text read pair by pair, the first pair the least significant byte, up to six pairs; the
    // first pair that is not two hexadecimal digits ends it. Always a 6-byte number.
    static TKeyNum PairsToKeyNum(const QString& AText);
    // Layout 4's KEYNUM: hexadecimal, most significant digit first; 0 when it is not hexadecimal.
    static TKeyNum HexToKeyNum(const QString& AText);
    // The three low bytes of the key data as a 3-byte number.
    static TKeyNum ShortNumToKeyNum(uint32_t AShortNum);

private:
    int m_nLayout = 0;
    int32_t m_nHeaderCount = 0;
    int m_nFirst = 0;
    std::vector<TKeyBaseRecord> m_aRecords;
};
