#pragma once

// What a photo-verification panel shows of its event and what its buttons do, without widgets: the
// key and holder behind the event, the nine table parameters (time, event, key, employee,
// description, photo file, direction, access, controller), which of "Let", "Block" and "Unblock" are
// enabled, blocking and unblocking the key in the key memory and in the live controller object, and
// the photo (the picture read from its file, or the text the photo area shows instead). Main thread
// only; the controller object is changed only under its converter's lock.

#include "foundation/uCtrTypes.h"
#include "foundation/uGuiTypes.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

struct TCtrParamItems;
class TCtrInfo;
class TDKey;
class TEmployee;

// The key memory's key behind an event: the key in the event's cell when its number is similar to the
// event's, else the key with the event's number (not exact); null without a key number or key.
TDKey* PVEventKey(const TCtrInfo& ACtrI, const TCtrEvent& AEvent);

// The access the panel shows: that of the key in the event's bank and cell when that cell is in step
// and holds exactly the event's number (0 while blocked there), else the access the event recorded.
uint8_t PVEventAccess(const TCtrInfo& ACtrI, const TCtrEvent& AEvent);

// The controller's name; without one its model, "s/n:" with the serial number and "#" with the address.
QString PVControllerText(const TCtrInfo& ACtrI);

// The parameter's name as the table's first column shows it (without the colon).
QString PVParamName(int AParam);
// The parameters shown, in the settings' order, without the hidden ones.
std::vector<int> PVShownParams(const TPVTblParsOrder& AOrder, TPVTblParams AHidden);

// The event a panel shows with the key and holder behind it; every value is empty while there is none.
struct TPVEventView
{
    bool fHasEvent = false;
    TCtrEvent rEvent;
    TDKey* pKey = nullptr;
    TEmployee* pEmployee = nullptr;

    static TPVEventView Make(TCtrInfo& ACtrI, bool AHasEvent, const TCtrEvent& AEvent);
    QString Value(TCtrInfo& ACtrI, int AParam) const;
};

// Which buttons of a panel are enabled.
struct TPVButtons
{
    bool fLet = false;
    bool fBlock = false;
    bool fUnblock = false;
};
// ACtrOn: the tab's controller object exists and is switched on. "Block" is off for a key blocked in a
// cell in step, "Unblock" for one not blocked there; a cell out of step enables both.
TPVButtons PVButtonState(const TCtrInfo& ACtrI, bool ACtrOn, bool AHasEvent, const TCtrEvent& AEvent);

// Blocks or unblocks the key of (ABank, ACell) (a negative cell: the key of exactly ANum) in every bank
// it has a cell in, within one update of the document; each cell that falls out of step is copied,
// marked for writing, into the key cells VKeyCells (the key group's items of a write command) when
// they are given. True when a write of the keys is due.
bool PVBlockKey(TCtrInfo& ACtrI, TCtrParamItems* VKeyCells, uint8_t ABank, int32_t ACell, const TKeyNum& ANum,
                bool ABlocked);

// The photo area's content: the picture, or the text shown in its place.
struct TPVPhoto
{
    QString sFile;  // the photo file, empty when none is to be read
    QString sText;  // "No photo.", "Photo file not found." or the reader's error
    QImage oImage;  // the first frame read
    bool fAnimated = false; // a GIF of several frames: the window plays it from sFile
};
// The employee's photo (a relative name taken from the photo folder) unless there is no employee, no
// photo name or AShow is off.
TPVPhoto LoadPVPhoto(const TEmployee* AEmployee, bool AShow);
