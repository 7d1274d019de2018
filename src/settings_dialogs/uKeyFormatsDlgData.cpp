/*
 * Keeps a separate copy of the document's key formats and later merges it back, matching formats
 * by record id. Show makes the copy, the list operations change it and set the modified flag, and
 * Apply carries the differences over as one unit. The m_fMark flags serve as scratch marks for
 * finding formats that are no longer wanted, so they mean nothing between operations.
 */
#include "settings_dialogs/uKeyFormatsDlgData.h"

#include "database/uDb.h"
#include "foundation/uUpdateBracket.h"
#include "storage/uDbDoc.h"

#include <memory>

// The view keeps a reference to m_oFormats, so that member must stay declared before m_oVD.
TKeyFormatsDlgData::TKeyFormatsDlgData() : m_oVD(m_oFormats) {}

void TKeyFormatsDlgData::Show(const TKeyFormatList& ADocFormats)
{
    m_oFormats.Clear();
    for (int i = 0; i < ADocFormats.Count(); ++i) {
        auto pFmt = std::make_unique<TKeyFormat>();
        pFmt->Assign(*ADocFormats[i]);
        m_oFormats.Insert(std::move(pFmt));
    }
    m_oVD.UpdateAllView();
    m_fModified = false;
}

void TKeyFormatsDlgData::Changed()
{
    m_oVD.UpdateAllView();
    m_fModified = true;
}

void TKeyFormatsDlgData::Delete(int AIdx)
{
    if (AIdx < 0 || AIdx >= m_oFormats.Count())
        return;
    m_oFormats.Delete(AIdx);
    Changed();
}

void TKeyFormatsDlgData::Clear()
{
    if (m_oFormats.Count() == 0)
        return;
    m_oFormats.Clear();
    Changed();
}

void TKeyFormatsDlgData::ResetList()
{
    // Everything is marked before the defaults are loaded; formats still marked afterwards are not
    // among the defaults and are removed.
    for (int i = 0; i < m_oFormats.Count(); ++i)
        m_oFormats[i]->m_fMark = true;
    m_oFormats.LoadDefaultFormats();
    // Runs backwards because a deletion shifts the rows after it.
    for (int i = m_oFormats.Count() - 1; i >= 0; --i)
        if (m_oFormats[i]->m_fMark)
            m_oFormats.Delete(i);
    Changed();
}

void TKeyFormatsDlgData::EditorApplied(const TKeyNum& ATestNum)
{
    // No refresh here, since Changed does one right after.
    m_oVD.SetSamples(ATestNum, false);
    Changed();
}

// With document ids 1, 2 and 3 and a working copy of 1, 3 and a new format with id 0, formats 1
// and 3 are updated, the new one is added and 2 is deleted.
void TKeyFormatsDlgData::WriteInto(TDbDoc& ADoc, std::vector<TKeyFormat*>& VGivenIds)
{
    TKeyFormatList& docFmts = ADoc.m_oKeyFmts;
    for (int i = 0; i < docFmts.Count(); ++i)
        docFmts[i]->m_fMark = true;
    for (int i = 0; i < m_oFormats.Count(); ++i) {
        TKeyFormat& w = *m_oFormats[i];
        // An id the document no longer knows is handled like a new format.
        const int nDocIdx = w.m_nDbRecId != 0 ? docFmts.FindById(w.m_nDbRecId) : -1;
        if (nDocIdx >= 0) {
            docFmts[nDocIdx]->m_fMark = false;
            ADoc.SetKeyFormatParams(nDocIdx, w.m_sName, w.m_sFPattern6, w.m_sFParams6, w.m_sFPattern3, w.m_sFParams3,
                                    w.m_sPPattern6, w.m_sPParams6, w.m_sPPattern3, w.m_sPParams3, w.m_sValidChars);
            continue;
        }
        const int nNew = ADoc.AddKeyFormat(w.m_sName, w.m_sFPattern6, w.m_sFParams6, w.m_sFPattern3, w.m_sFParams3,
                                           w.m_sPPattern6, w.m_sPParams6, w.m_sPPattern3, w.m_sPParams3,
                                           w.m_sValidChars);
        // Storing the id makes the next Apply update this format instead of adding it twice; the
        // pointer is remembered so a failure can undo it.
        w.m_nDbRecId = docFmts[nNew]->m_nDbRecId;
        VGivenIds.push_back(&w);
    }
    for (int i = docFmts.Count() - 1; i >= 0; --i)
        if (docFmts[i]->m_fMark)
            ADoc.DeleteKeyFormat(i);
}

void TKeyFormatsDlgData::Apply(TDbDoc& ADoc)
{
    std::vector<TKeyFormat*> aGivenIds;
    {
        TUpdateGuard<TDbDoc> upd(ADoc);
        TDb& db = ADoc.Db();
        TDbTransactionPtr pTrans;
        // Without an open database the formats are written with no transaction around them.
        if (db.GetOpened())
            pTrans = db.BeginTransaction();
        try {
            WriteInto(ADoc, aGivenIds);
            if (pTrans)
                db.EndTransaction(pTrans, true);
        } catch (...) {
            if (pTrans)
                db.EndTransaction(pTrans, false);
            for (TKeyFormat* pFmt : aGivenIds)
                pFmt->m_nDbRecId = 0;
            for (int i = 0; i < ADoc.m_oKeyFmts.Count(); ++i)
                ADoc.m_oKeyFmts[i]->m_fMark = false;
            // Comes after the rollback, so that the formats read back are the ones from before
            // this attempt.
            ADoc.ReloadKeyFormats();
            throw;
        }
    }
    // Reached only on success; a rethrown error leaves the dialog modified.
    m_fModified = false;
}
