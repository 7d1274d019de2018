#pragma once

// The rules of a controller's keys page without its widgets: the bank tabs a controller shows, the
// enabled and checked states of the page's own actions and of the window's actions it answers, what
// the four read and write operations ask of the synchronisation, the items of the main tool bar's
// read and write drop-downs, and which importer a file dropped on the table goes to. Plain functions,
// tested without a screen. Main thread only.

#include "controller_pages/uCtrTabActions.h"
#include "foundation/uGuiTypes.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TCtrInfo;

// The tab captions: always "In && Out" (both banks); in entry/exit mode also "In" and "Out". Tab t
// shows bank t - 1.
QStringList CtrKeyBankTabs(const TCtrInfo& ACtrI);

// The page's own actions.
enum class TCtrKeysPgAction : uint8_t
{
    ckaNew,
    ckaChange,
    ckaDelete,
    ckaUndoAll,
    ckaClear,
    ckaReadAll,
    ckaReadChanged,
    ckaWriteAll,
    ckaWriteChanged,
    ckaShowCells,
    ckaSelectDuplicates,
    ckaImport,
    ckaExport
};

// What the states depend on.
struct TCtrKeysPgState
{
    bool fCtrEnabled = false; // the tab's controller object exists and is switched on
    bool fCellView = false;
    int nRows = 0;
    int nSelected = 0;
    bool fCanAddKey = false;     // the key list is below the controller's key count
    bool fKeysModified = false;  // the key memory holds changes not saved
    bool fClipboardKeys = false; // the clipboard holds controller or facility keys
    bool fFocusedRow = false;
    bool fCellEditing = false;
};

// The four key transfers and what each asks of the synchronisation: write or read, every cell or
// only those out of step.
enum class TKeyTransfer : uint8_t
{
    ktReadAll,
    ktReadChanged,
    ktWriteAll,
    ktWriteChanged
};
struct TKeyTransferArgs
{
    bool fSave;
    bool fForce;
};
TKeyTransferArgs KeyTransferArgs(TKeyTransfer ATransfer);
// "Read all", "Read changed", "Write all", "Write changed".
QString KeyTransferCaption(TKeyTransfer ATransfer);

// The window's import is always enabled; the export while the key table has rows.
TCtrActionState CtrKeysPgActionState(TCtrKeysPgAction AAction, const TCtrKeysPgState& AState);

// The window's action as the page answers it: nothing when the page does not handle the kind; the
// state to set, or no state for a kind the page handles without changing its enabled state.
struct TCtrKeysMainAnswer
{
    std::optional<TCtrActionState> oState;
};
std::optional<TCtrKeysMainAnswer> CtrKeysMainActionState(TMyActionKind AType, const TCtrKeysPgState& AState);
// The transfer of a window action (maCtrRead and the like), or none.
std::optional<TKeyTransfer> MainActionKeyTransfer(TMyActionKind AType);

// The items of a main tool bar drop-down, the default first; empty for a tool the page fills not.
std::vector<TKeyTransfer> KeyTransferMenu(TMyToolType AType);

// The importer of a file dropped on the key table, by its extension in any letter case.
enum class TDroppedKeyFile : uint8_t
{
    dkfSkip,
    dkfCsv,
    dkfExcel,
    dkfCalc,
    dkfKeyBase,
    dkfCtrDoc,
    dkfJson
};
// AOffice: LibreOffice is installed (an .xls workbook goes through it; without it the file is skipped).
TDroppedKeyFile DroppedKeyFileKind(const QString& AFileName, bool AOffice);

// The Sort submenu's column items a controller shows: Bank only in joined mode, Cell (out), BO and
// Access (out) only in entry/exit mode.
bool CtrKeySortItemVisible(const TCtrInfo& ACtrI, int AColId);
