#pragma once

// The keys page's rules without its table: what a card presented in reader mode does to the facility's
// keys, what a click on the "S" and "D" check boxes makes of a key number, and the delete question.
// Main thread only.

#include "foundation/uGuiTypes.h"
#include "foundation/uKeyNum.h"

#include <QString>

#include <functional>

class TAppSettings;
class TFacKey;
class TFacility;
class TKeyFormat;

// What a card did: whether the page takes it, the key to show and how, and the program message.
struct TFacKeyCardResult
{
    bool m_fTaken = false;
    // The key found, added or updated (null when none).
    TFacKey* m_pKey = nullptr;
    // Search and add of a key found: its row alone selected and scrolled to the middle. Otherwise a key
    // is only brought into view.
    bool m_fSelectAlone = false;
    // The lmInfo message (empty: none).
    QString m_sMessage;
};

// A card as a key number: at most 6 bytes, 4 and 5 bytes lengthened to 6 with zero bytes.
TKeyNum FacKeyNumOfCard(const TCardNum& ACard);

// A card presented while the keys page exists: taken only with reader mode on and a key source that
// admits the desk reader; then by the reader mode: search selects the key found, add adds a key that
// the facility does not have yet (one facility update), remove deletes the key found (that key alone),
// update lengthens the number of the key found. AViewFmt formats the number in the message.
TFacKeyCardResult InsertFacKeyCard(TFacility& AFac, const TAppSettings& ASettings, const TCardNum& ACard,
                                   const TKeyFormat* AViewFmt);

// Asks a confirmation under AFlag; true to go on (also when it is switched off).
using TFacKeyConfirm = std::function<bool(const QString& AText, TConfirmFlag AFlag)>;

// A click on the "S" box: a 3-byte number becomes 6 bytes (zero high part); any other is cut to 3
// bytes and loses knfDual, after the question under cfShortenKeyNum when its high part is not zero.
// False when the user declined (the key unchanged).
bool ToggleFacKeyShort(TFacKey& AKey, const TFacKeyConfirm& AConfirm);
// A click on the "D" box: a dual number loses knfDual (its other flags stay), any other gets the flags
// {knfDual, knfKeybCode1} in place of its own; the bytes stay.
void ToggleFacKeyDual(TFacKey& AKey);

// The delete question for the keys selected in the facility (hidden rows included): 'Delete "%s"?'
// with the one key's number in AViewFmt (or "#" and its row, ARow, when that text is empty), else
// "Delete selected items (%d pcs.)?". AKeyRow gives a key's row (-1 when it has none).
QString FacKeyDeleteQuestion(const TFacility& AFac, const TKeyFormat* AViewFmt,
                             const std::function<int(const TFacKey*)>& AKeyRow);
// The number of the facility's selected keys.
int FacSelectedKeyCount(const TFacility& AFac);
