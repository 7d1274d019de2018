/*
 * Holds the name check, the messages and the update bracket, which need no node type. The
 * template's Apply calls CheckName first when one node is concerned, then asks ReplaceQuestion
 * about a namesake, and opens a TBracket only around the writes. ApplyErrorText words a result
 * that stopped it.
 */
#include "facility_pages/uFacTreeDlgData.h"

#include "model/uDbTypesFacility.h"

#include <QCoreApplication>

namespace {

QString FacTreeDlgTr(const char* AText)
{
    return QCoreApplication::translate("TFacTreeDlgData", AText);
}

} // namespace

TFacTreeDlgState::TBracket::TBracket(TFacility& AFac) : m_rFac(AFac)
{
    m_rFac.BeginUpdate();
}

TFacTreeDlgState::TBracket::~TBracket()
{
    m_rFac.EndUpdate();
}

TFacTreeDlgState::TApplyResult TFacTreeDlgState::CheckName() const
{
    if (m_sName.isEmpty())
        return TApplyResult::arEmptyName;
    if (m_sName.contains(QLatin1Char('\\')))
        return TApplyResult::arBadName;
    return TApplyResult::arApplied;
}

QString TFacTreeDlgState::ReplaceQuestion(const QString& AName)
{
    return FacTreeDlgTr("\"%1\" is already in the list. Replace it?").arg(AName);
}

QString TFacTreeDlgState::NoneText()
{
    return FacTreeDlgTr("<None>");
}

QString TFacTreeDlgState::ApplyErrorText(TApplyResult AResult) const
{
    switch (AResult) {
    case TApplyResult::arEmptyName:
        return FacTreeDlgTr("The field must be filled in.");
    case TApplyResult::arBadName:
        return FacTreeDlgTr("Wrong name. The '\\' character is not allowed in the name.");
    // CheckReplace stores m_sReplaced just before it returns this result, so the name is current
    // only after that Apply.
    case TApplyResult::arReplacesAncestor:
        return ReplacesAncestorText(m_sReplaced);
    // No message here: arRefused follows a "no" to the replace question.
    case TApplyResult::arApplied:
    case TApplyResult::arRefused:
        break;
    }
    return {};
}
