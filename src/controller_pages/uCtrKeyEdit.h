#pragma once

// The key editing of a controller's keys page without its widgets: deleting the keys of selected rows
// and clearing (in entry/exit mode the "In" and "Out" views free only their bank's cells), the flags
// switched by a click on their cells, the selection of duplicates, what a card presented in reader
// mode does, and the keys cut to the clipboard. Every change goes through the controller record's key
// operations inside one document update, so the freed and changed cells are out of step until the
// next write. Main thread only.

#include "foundation/uGuiTypes.h"
#include "foundation/uKeyNum.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TAppSettings;
class TCtrInfo;
class TCtrKeyViewData;
class TDKey;

// The selection marks that stand for a view of the bank ABank: both for -1 (both banks), else that
// bank's.
uint32_t CtrKeyViewSelectMask(int8_t ABank);

// The delete question for the keys of the selected rows (AKeys, one per selected row that holds a
// key): 'Delete "%s"?' with the number in the controller's view format for one, else "Delete selected
// items (%d pcs.)?".
QString CtrKeyDeleteQuestion(const TCtrInfo& ACtrI, const std::vector<TDKey*>& AKeys);

// Deletes what the selected rows ARows of the view stand for: in entry/exit mode a row of one bank (the
// "In" or "Out" tab, or a cell of that bank) takes the key out of that bank only (its cell there freed,
// the key kept), a row of the key list of both banks deletes the key; in other modes every key of a
// selected row is deleted. The deletion mark is cleared on all keys afterwards, also after a failure.
void DeleteCtrKeyRows(TCtrInfo& ACtrI, const TCtrKeyViewData& AView, const std::vector<int>& ARows);
// Deletes the keys that carry one of the selection marks AMarks (the keys just cut).
void DeleteCtrKeysWithMarks(TCtrInfo& ACtrI, uint32_t AMarks);
// Clears the keys of the view of bank ABank: in entry/exit mode on one bank every key loses its cell
// there and stays; otherwise all keys go.
void ClearCtrKeys(TCtrInfo& ACtrI, int8_t ABank);

// A click on a flag cell of a key's row (short, functional, dual, or blocked in the row's bank ABank).
// The short flag asks AConfirm (under cfShortenKeyNum) before it cuts a number whose high part is not
// zero. False when nothing changed (another column, or the question declined).
using TCtrKeyConfirm = std::function<bool(const QString& AText, TConfirmFlag AFlag)>;
bool ToggleCtrKeyFlag(TCtrInfo& ACtrI, TDKey& AKey, TCtrKeyColumnId ACol, int8_t ABank,
                      const TCtrKeyConfirm& AConfirm);

// Selects (in both banks) every key that has an earlier key with a similar number (TKeyNum::Similar;
// for dual keys each part counts), after clearing every selection; the first occurrence of a number is
// never selected. The candidates come from the key memory's number index (and an index of the dual
// keys' second parts) rather than from comparing every pair. The first key selected is AFirst.
struct TCtrKeyDuplicates
{
    int m_nCount = 0;
    TDKey* m_pFirst = nullptr;
};
TCtrKeyDuplicates SelectDuplicateKeys(TCtrInfo& ACtrI);
// "Found duplicates: %d pcs." or "No duplicates were found.".
QString DuplicatesMessage(int ACount);

// Whether a card reaches the keys page: from the desk reader (ADeskReader) with reader mode on and the
// key source automatic or the desk reader; from the controller's reader with reader mode on and the key
// source the controller's reader, or automatic while no desk or smart-card reader is open.
bool CtrKeyCardTaken(const TAppSettings& ASettings, bool ADeskReader, bool AUsbReaderOpened);

// What a card did to the key memory in the reader mode AMode: the key to show (selected in both banks;
// null when none), and the program messages.
struct TCtrKeyCardResult
{
    TDKey* m_pKey = nullptr;
    QStringList m_aMessages;
};
TCtrKeyCardResult InsertCtrKeyCard(TCtrInfo& ACtrI, TReaderMode AMode, const TKeyNum& ANum);
