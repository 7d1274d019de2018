/*
 * Carries permission words between access rights and the grid. TakeNode merges the words of the
 * edited rights, Open turns the bits they share into determined boxes, and the Write methods build
 * a permission list from the grid and hand it to the right. A single or new right gets just the
 * grid's words, whereas several rights each keep their own words and gain the checked bits.
 */
#include "facility_pages/uFacArDlgData.h"

#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacility.h"

#include <QCoreApplication>

namespace {

// A right without an entry for the controller counts as having no permission bits.
uint16_t ArPermsWord(const TArCtrPerms* APerms, int AIO)
{
    return APerms != nullptr ? APerms->m_aTZs[AIO] : 0;
}

} // namespace

TFacArDlgData::TFacArDlgData(TFacility& AFacility, bool ACreateMode)
    : TFacTreeDlgData(AFacility, ACreateMode), m_oGrid(AFacility)
{
}

// The controllers must be listed first, since TakeNode fills only listed ones. The uniform bits
// are final only after the base has opened, so the boxes are determined then and the texts
// recomputed last.
void TFacArDlgData::Open()
{
    m_oGrid.UpdateCtrs();
    TFacTreeDlgData::Open();
    for (const auto& p : m_oGrid.List())
        for (TArCtrIOState& s : p->m_aIO)
            s.m_nDefined = s.m_nUniform;
    m_oGrid.ShortUpdate();
}

// Each later right is compared with the first, whose word stays in m_nPerms. With words 0x003 and
// 0x005 the XOR is 0x006, so m_nUniform falls from 0x1FF to 0x1F9 and the boxes of bits 1 and 2
// open greyed.
void TFacArDlgData::TakeNode(const TAccessRight* ARight, bool AFirst)
{
    for (const auto& p : m_oGrid.List())
        for (int io = 0; io < 2; ++io) {
            TArCtrIOState& s = p->m_aIO[size_t(io)];
            const uint16_t nWord = ArPermsWord(ARight->GetCtrPerms(p->m_pCtrI), io);
            if (AFirst) {
                s.m_nPerms = nWord;
                s.m_nUniform = kArAllBits;
            } else {
                s.m_nUniform &= uint16_t(~(s.m_nPerms ^ nWord));
            }
        }
}

QString TFacArDlgData::ReplacesAncestorText(const QString& AName) const
{
    return QCoreApplication::translate("TfmFacAccessRightDlg",
                                       "\"%1\" cannot be replaced: the access right being edited lies within it.")
        .arg(AName);
}

const TFacArDlgData::TNodeList& TFacArDlgData::TopList() const
{
    return m_rFacility.m_oARs;
}

// The index must come from the list that holds the right: its base right's, or the facility's for
// a top one.
void TFacArDlgData::DeleteNode(TAccessRight* ARight)
{
    if (TAccessRight* pParent = ARight->m_pParent)
        pParent->DeleteAccessRight(pParent->m_oARs.IndexOf(ARight));
    else
        m_rFacility.DeleteAccessRight(m_rFacility.m_oARs.IndexOf(ARight));
}

void TFacArDlgData::SetAllSelected(bool ASelected)
{
    m_rFacility.SetAllArSelectFlag(ASelected);
}

TAccessRight* TFacArDlgData::NewNode()
{
    return m_pParentItem != nullptr ? m_pParentItem->NewAccessRight(m_sName, m_sDescription, false, -1)
                                    : m_rFacility.NewAccessRight(m_sName, m_sDescription, false, nullptr, -1);
}

void TFacArDlgData::WriteNew(TAccessRight* ARight)
{
    WriteOne(ARight);
}

void TFacArDlgData::WriteOne(TAccessRight* ARight)
{
    TArCtrPermsList perms;
    GetCtrPerms(perms);
    ARight->SetCtrPerms(perms);
}

void TFacArDlgData::WriteSeveral(TAccessRight* ARight)
{
    TArCtrPermsList perms;
    GetCtrPermsForAr(ARight, perms);
    ARight->SetCtrPerms(perms);
}

// Controllers with both words zero are left out, so clearing every box of a controller removes its
// entry.
void TFacArDlgData::GetCtrPerms(TArCtrPermsList& VList) const
{
    VList.Clear();
    for (const auto& p : m_oGrid.List()) {
        TArCtrPerms rec;
        rec.m_pCtrInfo = p->m_pCtrI;
        rec.m_aTZs[0] = p->Word(0);
        rec.m_aTZs[1] = p->Word(1);
        if (rec.m_aTZs[0] != 0 || rec.m_aTZs[1] != 0)
            VList.Insert(rec);
    }
}

// An own word 0x005 with a grid word 0x002 gives 0x007; unchecked and greyed boxes take nothing
// away.
void TFacArDlgData::GetCtrPermsForAr(const TAccessRight* ARight, TArCtrPermsList& VList) const
{
    VList.Clear();
    for (const auto& p : m_oGrid.List()) {
        const TArCtrPerms* pOwn = ARight->GetCtrPerms(p->m_pCtrI);
        TArCtrPerms rec;
        rec.m_pCtrInfo = p->m_pCtrI;
        for (int io = 0; io < 2; ++io)
            rec.m_aTZs[io] = uint16_t(ArPermsWord(pOwn, io) | p->Word(io));
        if (rec.m_aTZs[0] != 0 || rec.m_aTZs[1] != 0)
            VList.Insert(rec);
    }
}
