/*
 * Copies keys one at a time into the table PEOPLE. For each key the export builds the card number
 * and texts, looks up the existing row, decides whether to keep, ask about or replace it, and then
 * writes. Lookup and writing use separate short transactions, so none stays open while the
 * operator is being asked. The three statements are prepared during the first lookup and bound to
 * a new transaction for each use, so a lookup has to precede the first write. An answer given "to
 * all" is remembered for the rest of the run.
 */
#include "model/uCtrKeysKorvoExport.h"

#include "foundation/uCodePage.h"
#include "foundation/uFormat.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrDoc.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "model/uFbClient.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <array>
#include <memory>

namespace {

// Must stay the same character set as the "WIN1251" of the attachment, because texts are encoded
// and decoded here and cross the connection as raw bytes.
constexpr int KorvoCodePage = 1251;

// The database's row of one card number.
struct TKorvoRow
{
    int64_t nId = 0; // 0: none
    std::array<QString, 3> aNames; // last, first, second
};

// The texts of one key as the database takes them.
struct TKorvoKeyTexts
{
    std::array<QString, 3> aNames; // last, first, second
    QString sDescription;
};

// The table is indexed by UTF-16 code unit and holds 0 where the code page has no byte for it. The
// character U+0000 is let through separately, because 0 is its proper byte.
bool FitsKorvoCodePage(const TCodePageCodec& ACodec, const QString& AText)
{
    const uint8_t* pTable = ACodec.ByteTable();
    for (QChar c : AText)
        if (c.unicode() != 0 && pTable[c.unicode()] == 0)
            return false;
    return true;
}

class TKorvoExport
{
public:
    TKorvoExport(TCtrInfo& ACtrI, const QString& ADatabase, const QString& APassword)
        : m_rCtrI(ACtrI), m_oCodec(KorvoCodePage),
          m_oDb(ADatabase, QLatin1String(KorvoDbUser), APassword, "WIN1251")
    {
    }

    // False means that the callback or the operator ended the run, and keys already written stay
    // in the database.
    bool Run(const TKeyProgressProc& ACallback, const TKorvoRewriteQuestion& AAsk)
    {
        const TDKeyList& rKeys = m_rCtrI.m_oCardsDump->m_oKeys;
        for (int i = 0; i < rKeys.Count(); ++i) {
            if (ACallback && !ACallback(&m_rCtrI, i + 1, rKeys.Count()))
                return false;
            TDKey* pKey = rKeys[i];
            // Skipped only after the callback was asked, so the progress still runs up to the full
            // key count.
            if (pKey->m_rKeyNum.IsEmpty())
                continue;
            if (!ExportKey(pKey, AAsk))
                return false;
        }
        return true;
    }

private:
    enum class TForAll : uint8_t
    {
        faAsk,
        faYes,
        faNo
    };

    // False when the operator cancelled.
    bool ExportKey(TDKey* AKey, const TKorvoRewriteQuestion& AAsk)
    {
        // The texts are built before the lookup, so a key with characters that do not fit raises
        // an error even if its row would have been left alone.
        const int32_t nCard = KorvoCardNum(AKey->m_rKeyNum);
        const TKorvoKeyTexts texts = KeyTexts(AKey);
        const TKorvoRow row = Lookup(nCard);
        // A card number without a row goes straight to Write, and no question is asked.
        if (row.nId != 0) {
            // A row with three empty names never counts as the same. Otherwise a key without a
            // holder would match it on empty names and be skipped, and its description would not
            // be written.
            const bool fRowNamed = !(row.aNames[0].isEmpty() && row.aNames[1].isEmpty() && row.aNames[2].isEmpty());
            bool fSame = fRowNamed;
            for (size_t n = 0; n < 3 && fSame; ++n)
                fSame = KorvoNamesEqual(row.aNames[n], texts.aNames[n]);
            if (fSame)
                return true;
            if (m_nForAll == TForAll::faNo)
                return true;
            if (m_nForAll == TForAll::faAsk) {
                const QString sText = Format(QCoreApplication::translate("TfmCtrKeysPg",
                                                                         "The key \"%s\" already exists. Rewrite?"),
                                             {KorvoCardText(nCard)});
                // Without a question callback the answer counts as Cancel, so an existing row is
                // never replaced unasked. After Yes to All, later keys pass by this question and
                // go on to Write.
                switch (AAsk ? AAsk(sText) : TKorvoRewriteAnswer::kraCancel) {
                case TKorvoRewriteAnswer::kraYes:
                    break;
                case TKorvoRewriteAnswer::kraNo:
                    return true;
                case TKorvoRewriteAnswer::kraNoToAll:
                    m_nForAll = TForAll::faNo;
                    return true;
                case TKorvoRewriteAnswer::kraYesToAll:
                    m_nForAll = TForAll::faYes;
                    break;
                case TKorvoRewriteAnswer::kraCancel:
                    return false;
                }
            }
        }
        Write(row.nId, nCard, texts);
        return true;
    }

    // A key without a holder keeps three empty names, and one without a facility entry keeps an
    // empty description. Both are still exported.
    TKorvoKeyTexts KeyTexts(TDKey* AKey) const
    {
        TKorvoKeyTexts r;
        if (const TEmployee* pHolder = m_rCtrI.GetEmployee(AKey))
            r.aNames = {pHolder->LastName(), pHolder->FirstName(), pHolder->SecondName()};
        if (const TFacKey* pFacKey = m_rCtrI.GetFacKey(AKey))
            r.sDescription = pFacKey->Description();
        // A text the database's code page cannot hold would arrive as "?": refused, naming the key.
        bool fFits = FitsKorvoCodePage(m_oCodec, r.sDescription);
        for (const QString& s : r.aNames)
            fFits = fFits && FitsKorvoCodePage(m_oCodec, s);
        if (!fFits)
            throw Exception(Format(QCoreApplication::translate(
                                       "TfmCtrKeysPg", "The names or the description of the key \"%s\" hold characters "
                                                       "that the Korvo database (Windows-1251) cannot keep."),
                                   {AKey->m_rKeyNum.FormatNumDef(m_rCtrI.m_pKeyViewFmt, QString())}));
        return r;
    }

    // Preparing needs a transaction, so it waits for the first Lookup. The lookup statement stands
    // for all three: once it exists, later calls return at once.
    void PrepareStatements(TFbTransaction& ATrans)
    {
        if (m_pLookup)
            return;
        m_pLookup = std::make_unique<TFbStatement>(
            m_oDb, ATrans, "select PEOPLEID, LNAME, FNAME, SNAME from PEOPLE where CARDNUM=?");
        m_pDelete = std::make_unique<TFbStatement>(m_oDb, ATrans, "DELETE FROM PEOPLE WHERE PEOPLEID=?");
        m_pInsert = std::make_unique<TFbStatement>(
            m_oDb, ATrans, "INSERT INTO PEOPLE (CARDNUM, LNAME, FNAME, SNAME, RESUME) VALUES (?, ?, ?, ?, ?)");
    }

    // Returns the id and decoded names of the card's row, or id 0 when there is none. Parameters
    // and columns are numbered from 0, so column 0 is PEOPLEID and the names are columns 1 to 3.
    TKorvoRow Lookup(int32_t ACard)
    {
        TKorvoRow r;
        TFbTransaction trans(m_oDb, true);
        PrepareStatements(trans);
        m_pLookup->SetTransaction(trans);
        m_pLookup->SetInt(0, ACard);
        m_pLookup->Execute();
        if (m_pLookup->Fetch()) {
            r.nId = m_pLookup->GetInt(0);
            for (int n = 0; n < 3; ++n) {
                const QByteArray s = m_pLookup->GetText(n + 1);
                r.aNames[size_t(n)] = m_oCodec.Decode(s.constData(), s.size());
            }
            // Only the first row counts; the cursor is closed by the next run.
        }
        // Only reading was done, so there is nothing to commit, and the transaction ends before
        // any question is put to the operator.
        trans.Rollback();
        return r;
    }

    // Deletes the row AId (when not 0) and inserts the key's row, committed together; an error rolls
    // both back.
    void Write(int64_t AId, int32_t ACard, const TKorvoKeyTexts& ATexts)
    {
        TFbTransaction trans(m_oDb, false);
        if (AId != 0) {
            m_pDelete->SetTransaction(trans);
            m_pDelete->SetInt(0, static_cast<int32_t>(AId));
            m_pDelete->Execute();
        }
        // Parameter 0 is the card number, 1 to 3 are the names and 4 is the description, in the
        // order of the column list. A rewritten row is a new one: columns outside that list are
        // not carried over from the deleted row.
        m_pInsert->SetTransaction(trans);
        m_pInsert->SetInt(0, ACard);
        for (int n = 0; n < 3; ++n)
            m_pInsert->SetText(n + 1, m_oCodec.Encode(ATexts.aNames[size_t(n)]));
        m_pInsert->SetText(4, m_oCodec.Encode(ATexts.sDescription));
        m_pInsert->Execute();
        trans.Commit();
    }

    TCtrInfo& m_rCtrI;
    TCodePageCodec m_oCodec;
    TFbDatabase m_oDb;
    // Declared after the attachment: freed before it is detached.
    std::unique_ptr<TFbStatement> m_pLookup, m_pDelete, m_pInsert;
    TForAll m_nForAll = TForAll::faAsk;
};

// A file opened through the embedded engine, not "host:path" or "host/port:path" on a server.
bool IsLocalDatabaseName(const QString& AName)
{
    // The slash is tested first, so "/db/a:b.fdb" is local in spite of its colon. "keys.fdb" is
    // local too, while "srv/3050:/db/k.fdb" is on a server.
    return AName.startsWith(QLatin1Char('/')) || !AName.contains(QLatin1Char(':'));
}

} // namespace

int32_t KorvoCardNum(const TKeyNum& ANum)
{
    // Keeps the low 24 bits, so the result is never negative and fits the int32_t. For example,
    // 0x990C1234 becomes 0x0C1234, which is 791092.
    return static_cast<int32_t>(ANum.GetAsUInt64() & 0xFFFFFF);
}

QString KorvoCardText(int32_t ACardNum)
{
    // Undoes the packing of KorvoCardNum: 791092 >> 16 is 12 and the low 16 bits are 4660, which
    // gives "012,04660".
    return Format(QStringLiteral("%.3d,%.5d"), {ACardNum >> 16, ACardNum & 0xFFFF});
}

// The size test also keeps the index within B. "IVAN" equals "Ivan", but a Cyrillic capital and
// its small letter differ, so such a pair leads to the rewrite question.
bool KorvoNamesEqual(const QString& A, const QString& B)
{
    if (A.size() != B.size())
        return false;
    const auto Fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    for (qsizetype i = 0; i < A.size(); ++i)
        if (Fold(A[i].unicode()) != Fold(B[i].unicode()))
            return false;
    return true;
}

bool ExportKeysToKorvoDb(TCtrInfo& ACtrI, const QString& ADatabase, const QString& APassword,
                         const TKeyProgressProc& ACallback, const TKorvoRewriteQuestion& AAsk)
{
    // The engine would create nothing here, only report an I/O error in its own words.
    if (IsLocalDatabaseName(ADatabase) && !QFileInfo::exists(ADatabase))
        throw Exception(Format(QCoreApplication::translate(
                                   "TfmCtrKeysPg", "The Korvo key database \"%s\" does not exist. Keys are exported "
                                                   "into an existing key database: choose its file."),
                               {ADatabase}));
    // Declared before the exporter, so it is released after it, and the key list stays held for
    // the whole run.
    TCardsDumpHold hold(ACtrI, false);
    TKorvoExport exp(ACtrI, ADatabase, APassword);
    return exp.Run(ACallback, AAsk);
}
