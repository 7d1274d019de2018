/*
 * Answers, from a controller or a small snapshot of page state, what the keys page should show and
 * allow. The page's own actions and the window's actions go through separate switches that share
 * two helpers, so the rules they have in common must be changed in both. A read or write action
 * becomes a TKeyTransfer, which in turn gives its caption, its drop-down order and its arguments.
 * The functions keep no state, so the caller must ask again whenever the snapshot changes.
 */
#include "controller_pages/uCtrKeysPgRules.h"

#include "model/uDbTypesCtrInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

using KA = TCtrKeysPgAction;
using K = TMyActionKind;
using C = TCtrKeyColumnId;

TCtrActionState KeysActionEnabled(bool AEnabled)
{
    TCtrActionState r;
    r.fEnabled = AEnabled;
    return r;
}

// Serves both the page's action and the window's, so the two show the same check mark.
TCtrActionState KeysCellViewState(bool ACellView)
{
    TCtrActionState r;
    r.fEnabled = true;
    r.fCheckable = true;
    r.fChecked = ACellView;
    return r;
}

} // namespace

QStringList CtrKeyBankTabs(const TCtrInfo& ACtrI)
{
    // A doubled ampersand shows as one in a Qt tab caption, where a single one would mark a
    // shortcut key. The order matters, since the tab position gives the bank: -1 here, then 0 for
    // In and 1 for Out.
    QStringList a{QCoreApplication::translate("TfmCtrKeysPg", "In && Out")};
    if (ACtrI.OutKeyMode())
        a << QCoreApplication::translate("TfmCtrKeysPg", "In") << QCoreApplication::translate("TfmCtrKeysPg", "Out");
    return a;
}

TKeyTransferArgs KeyTransferArgs(TKeyTransfer ATransfer)
{
    switch (ATransfer) {
    case TKeyTransfer::ktReadAll:
        // The braces fill fSave and then fForce, so this reads (false) every cell (true).
        return {false, true};
    case TKeyTransfer::ktReadChanged:
        return {false, false};
    case TKeyTransfer::ktWriteAll:
        return {true, true};
    // Leaves the switch for the last return, which gives a value on every path.
    case TKeyTransfer::ktWriteChanged:
        break;
    }
    return {true, false};
}

QString KeyTransferCaption(TKeyTransfer ATransfer)
{
    // Indexed by the enum's value, so the order must follow TKeyTransfer. The macro only marks the
    // texts for extraction; the lookup happens at each call and follows the current language.
    static const char* const c_aCaptions[] = {
        QT_TRANSLATE_NOOP("TfmCtrKeysPg", "Read all"), QT_TRANSLATE_NOOP("TfmCtrKeysPg", "Read changed"),
        QT_TRANSLATE_NOOP("TfmCtrKeysPg", "Write all"), QT_TRANSLATE_NOOP("TfmCtrKeysPg", "Write changed")};
    return QCoreApplication::translate("TfmCtrKeysPg", c_aCaptions[int(ATransfer)]);
}

TCtrActionState CtrKeysPgActionState(TCtrKeysPgAction AAction, const TCtrKeysPgState& AState)
{
    switch (AAction) {
    case KA::ckaReadAll:
    case KA::ckaReadChanged:
    case KA::ckaWriteAll:
    case KA::ckaWriteChanged:
        return KeysActionEnabled(AState.fCtrEnabled);
    case KA::ckaShowCells:
        return KeysCellViewState(AState.fCellView);
    case KA::ckaImport:
        return KeysActionEnabled(true);
    case KA::ckaExport:
        return KeysActionEnabled(AState.nRows > 0);
    case KA::ckaNew:
        return KeysActionEnabled(AState.fCanAddKey);
    case KA::ckaChange:
    case KA::ckaDelete:
        return KeysActionEnabled(AState.nSelected > 0);
    case KA::ckaUndoAll:
        return KeysActionEnabled(AState.fKeysModified);
    case KA::ckaClear:
        return KeysActionEnabled(AState.nRows > 0);
    // Falls to the last return and is enabled even with no rows, unlike ckaClear.
    case KA::ckaSelectDuplicates:
        break;
    }
    return KeysActionEnabled(true);
}

std::optional<TCtrKeysMainAnswer> CtrKeysMainActionState(TMyActionKind AType, const TCtrKeysPgState& AState)
{
    switch (AType) {
    case K::maCtrRead:
    case K::maCtrReadChanges:
    case K::maCtrWrite:
    case K::maCtrWriteChanges:
        return TCtrKeysMainAnswer{KeysActionEnabled(AState.fCtrEnabled)};
    case K::maSelectAll:
        return TCtrKeysMainAnswer{KeysActionEnabled(AState.nRows > 0)};
    case K::maKeyCells:
        return TCtrKeysMainAnswer{KeysCellViewState(AState.fCellView)};
    // Enabled by this page's own rules, whatever the page shown before left them at.
    case K::maViewRefresh:
        return TCtrKeysMainAnswer{KeysActionEnabled(true)};
    case K::maEditAdd:
        return TCtrKeysMainAnswer{KeysActionEnabled(AState.fCanAddKey)};
    case K::maEditCut:
    case K::maEditCopy:
    case K::maEditChange:
    case K::maEditDelete:
        return TCtrKeysMainAnswer{KeysActionEnabled(AState.nSelected > 0)};
    case K::maEditPaste:
        return TCtrKeysMainAnswer{KeysActionEnabled(AState.fClipboardKeys)};
    case K::maEditClear:
        return TCtrKeysMainAnswer{KeysActionEnabled(AState.nRows > 0)};
    // Enabling and checking are independent: with fCellEditing set and no focused row the action
    // is checked but disabled.
    case K::maEditTableMode: {
        TCtrActionState r = KeysActionEnabled(AState.fFocusedRow);
        r.fCheckable = true;
        r.fChecked = AState.fCellEditing;
        return TCtrKeysMainAnswer{r};
    }
    case K::maFileImport:
        return TCtrKeysMainAnswer{KeysActionEnabled(true)};
    // The generic export goes to the remembered target while the key table has rows.
    case K::maFileExport:
        return TCtrKeysMainAnswer{KeysActionEnabled(AState.nRows > 0)};
    default:
        return std::nullopt;
    }
}

// Covers the same four kinds that CtrKeysMainActionState enables by fCtrEnabled; a transfer added
// here needs its state there.
std::optional<TKeyTransfer> MainActionKeyTransfer(TMyActionKind AType)
{
    switch (AType) {
    case K::maCtrRead:
        return TKeyTransfer::ktReadAll;
    case K::maCtrReadChanges:
        return TKeyTransfer::ktReadChanged;
    case K::maCtrWrite:
        return TKeyTransfer::ktWriteAll;
    case K::maCtrWriteChanges:
        return TKeyTransfer::ktWriteChanged;
    default:
        return std::nullopt;
    }
}

// Each tool offers both transfers of its direction and only the order differs, its own transfer
// coming first.
std::vector<TKeyTransfer> KeyTransferMenu(TMyToolType AType)
{
    using T = TKeyTransfer;
    switch (AType) {
    case TMyToolType::mtCtrRead:
        return {T::ktReadAll, T::ktReadChanged};
    case TMyToolType::mtCtrReadChanges:
        return {T::ktReadChanged, T::ktReadAll};
    case TMyToolType::mtCtrWrite:
        return {T::ktWriteAll, T::ktWriteChanged};
    case TMyToolType::mtCtrWriteChanges:
        return {T::ktWriteChanged, T::ktWriteAll};
    default:
        return {};
    }
}

// Differs from CtrKeyImportKindOfFile: an .xlsx file goes to Excel whatever AOffice says, and the
// .txt and .bin files of the dialog are skipped when dropped.
TDroppedKeyFile DroppedKeyFileKind(const QString& AFileName, bool AOffice)
{
    const QString sExt = QFileInfo(AFileName).suffix().toLower();
    if (sExt == QLatin1String("csv"))
        return TDroppedKeyFile::dkfCsv;
    if (sExt == QLatin1String("xlsx"))
        return TDroppedKeyFile::dkfExcel;
    if (sExt == QLatin1String("xls"))
        return AOffice ? TDroppedKeyFile::dkfExcel : TDroppedKeyFile::dkfSkip;
    if (sExt == QLatin1String("ods"))
        return TDroppedKeyFile::dkfCalc;
    if (sExt == QLatin1String("dbf"))
        return TDroppedKeyFile::dkfKeyBase;
    if (sExt == QLatin1String("bv2ctr"))
        return TDroppedKeyFile::dkfCtrDoc;
    if (sExt == QLatin1String("json"))
        return TDroppedKeyFile::dkfJson;
    return TDroppedKeyFile::dkfSkip;
}

bool CtrKeySortItemVisible(const TCtrInfo& ACtrI, int AColId)
{
    // The id arrives as a plain int; one that matches no listed column takes the default and stays
    // visible.
    switch (C(AColId)) {
    case C::ckciBank:
        return ACtrI.JoinMode();
    case C::ckciCellOut:
    case C::ckciBlockedOut:
    case C::ckciAccessOut:
        return ACtrI.OutKeyMode();
    default:
        return true;
    }
}
