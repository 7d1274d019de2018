#pragma once

// The BaseQ7T key base in the program's own layout, written through the dBase table component: the
// fields ID, ATTR, TYPE, SHORTNUM, KEYNUM, COMMENT and CREATE, a first record (KEYNUM "002E") about
// the whole base, then one record per key. The table is built under a temporary name beside the
// target and takes the target's name only when Commit succeeds, so a failed or stopped export leaves
// no half-written base and an older file of that name intact. Main thread only.

#include "foundation/uBKey.h"
#include "foundation/uDateTime.h"
#include "foundation/uKeyNum.h"

#include <QString>

#include <memory>

class TDBF;

class TKeyBaseWriter
{
public:
    // Creates the table; raises when it cannot be created.
    explicit TKeyBaseWriter(const QString& AFilename);
    // Removes the temporary table unless Commit moved it into place.
    ~TKeyBaseWriter();
    TKeyBaseWriter(const TKeyBaseWriter&) = delete;
    TKeyBaseWriter& operator=(const TKeyBaseWriter&) = delete;

    // The first record: KEYNUM "002E", the comment cut to the field.
    void AppendBaseRecord(const QString& AComment);
    // A key record; the comment is cut to the field, ACreate is the CREATE text.
    void AppendKey(int AId, TKeyType AType, const TKeyNum& ANum, const QString& AComment, const QString& ACreate);
    // Closes the table and gives it the target's name; raises EFCreateError when the name cannot be taken.
    void Commit();

    // The CREATE text of a moment: "dd.mm.yyyy hh:nn".
    static QString CreateText(TDateTime AWhen);
    // A key number as KEYNUM holds it: its bytes as one little-endian integer in 12 upper-case
    // hexadecimal digits (more when the number needs them); the number's flags are not written.
    static QString KeyNumText(const TKeyNum& ANum);

private:
    QString m_sFilename;
    QString m_sTemp;
    std::unique_ptr<TDBF> m_pDbf;
    int m_nCommentSize = 0;
    bool m_fCommitted = false;
};
