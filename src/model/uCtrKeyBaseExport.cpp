/*
 * Turns the key memory of one controller into a key base file: a title record first, then a record
 * for each key, made durable by one final commit. The two text helpers build the comments of these
 * records and touch no file. The export asks the callback before each key, looks up the key's
 * holder and facility entry, and passes the joined text to the writer.
 */
#include "model/uCtrKeyBaseExport.h"

#include "foundation/uAppTypes.h"
#include "foundation/uDateTime.h"
#include "foundation/uFormat.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrDoc.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "model/uKeyBaseWriter.h"

// An undefined model gives an empty title, but the export still writes the first record with it.
QString CtrKeyBaseTitle(const TCtrInfo& ACtrI)
{
    if (ACtrI.Model() == TCtrModel::ctrModelUndef)
        return QString();
    return Format(QStringLiteral("%s s/n: %d addr: %d"),
                  {CtrModelToStrEx(ACtrI.Model(), ACtrI.m_nModelCode), ACtrI.m_nSn, ACtrI.m_nAddress});
}

QString CtrKeyBaseComment(const QString& AFullName, const QString& ADescription, bool AUserName, bool AComment)
{
    QString s = AUserName ? AFullName : QString();
    // Trimmed before the test for emptiness, so a description of blanks adds no lone "." after the
    // name. For example, "Ann Lee" and " gate " give "Ann Lee.gate".
    const QString sDescription = AComment ? ADescription.trimmed() : QString();
    if (!sDescription.isEmpty()) {
        if (!s.isEmpty())
            s += QLatin1Char('.');
        s += sDescription;
    }
    return s;
}

void ExportKeysToQX58(TCtrInfo& ACtrI, const QString& AFilename, bool AUserName, bool AComment,
                      const TKeyProgressProc& ACallback)
{
    const QString sCreate = TKeyBaseWriter::CreateText(Now());
    // Taken before the key list is referenced and kept until the function returns, so the list is
    // read only while the hold lasts.
    TCardsDumpHold hold(ACtrI, false);
    const TDKeyList& rKeys = ACtrI.m_oCardsDump->m_oKeys;
    TKeyBaseWriter w(AFilename);
    w.AppendBaseRecord(CtrKeyBaseTitle(ACtrI));
    for (int i = 0; i < rKeys.Count(); ++i) {
        // Leaving here skips Commit, which is why a stopped export produces no file.
        if (ACallback && !ACallback(&ACtrI, i, rKeys.Count()))
            return;
        TDKey* pKey = rKeys[i];
        const TEmployee* pHolder = ACtrI.GetEmployee(pKey);
        const TFacKey* pFacKey = ACtrI.GetFacKey(pKey);
        w.AppendKey(i + 1, pKey->m_nKeyType, pKey->m_rKeyNum,
                    CtrKeyBaseComment(pHolder ? pHolder->GetFullName() : QString(),
                                      pFacKey ? pFacKey->Description() : QString(), AUserName, AComment),
                    sCreate);
    }
    w.Commit();
}
