// Display names of the device vocabulary. Texts marked for translation are looked up at call time,
// so a language loaded later takes effect; the plain ones are never translated.
#include "foundation/uAppTypes.h"

#include "foundation/uBKey.h"
#include "foundation/uFormat.h"

#include <QCoreApplication>
#include <iterator>

// Marks a literal for Qt's translation tools and leaves it unchanged in the table. The context
// "AppTypes" must be the same as the one TrAppTypes looks up, or the translations are not found.
#define TR_NOOP(s) QT_TRANSLATE_NOOP("AppTypes", s)

namespace {

// A null pointer, used in the tables for values without a name, gives an empty string. When no
// translation is loaded for a text, Qt returns the English source text itself.
QString TrAppTypes(const char* psz)
{
    return psz ? QCoreApplication::translate("AppTypes", psz) : QString();
}

// Uses the enum's ordinal as the index into a name table, whose length N is deduced from the
// array. An ordinal past the end, such as one cast from a stored number, gives an empty string
// instead of a read outside the table. Pass fTranslate as false for tables whose texts are not
// marked with TR_NOOP.
template <typename E, size_t N> QString FromTable(const char* const (&names)[N], E n, bool fTranslate = true)
{
    const size_t i = static_cast<size_t>(n);
    if (i >= N || !names[i])
        return QString();
    return fTranslate ? TrAppTypes(names[i]) : QString::fromLatin1(names[i]);
}

// Rows follow the ordinals of TCvtModel, so a new model needs its name at the same position as its
// enumerator.
const char* const kCvtModelNames[] = {
    nullptr,
    TR_NOOP("Q-814"),
    TR_NOOP("Korvo"),
    TR_NOOP("Q-814 Vosk"),
    TR_NOOP("Q-814 IP"),
    TR_NOOP("Q-814 Web"),
    TR_NOOP("Q-7T Web"),
    TR_NOOP("Ostrel-II EH K Wi-Fi"),
    TR_NOOP("Ostrel-VI EH K Wi-Fi"),
    TR_NOOP("Q-7T Web BT"),
    TR_NOOP("Q-7T Wi-Fi"),
    TR_NOOP("Ostrel-II EH Web"),
    TR_NOOP("Ostrel-VI EH Web"),
    TR_NOOP("Q-7T Web mini"),
    TR_NOOP("Ostrel-VI NFC WiFi"),
    TR_NOOP("Korvo 115"),
};

// One controller model: the code byte the device reports and the name shown for it. The row's
// position, not the code, identifies the TCtrModel.
struct TCtrModelInfo
{
    uint8_t nCode;
    const char* pszName;
};

// Rows follow TCtrModel, which is why the codes are not in ascending order. Code 0x25 stands in
// two rows, for ctrmQ7tNet and ctrmQ7tNet8k, so the code alone does not identify the model;
// CtrModelCodeToModel settles it by the bank size.
const TCtrModelInfo kCtrModels[] = {
    {0x00, nullptr},
    {0x01, TR_NOOP("Portan 4000")},
    {0x21, TR_NOOP("Portan 2000")},
    {0x24, TR_NOOP("Ostrel-II Net")},
    {0x25, TR_NOOP("Q-7T Net")},
    {0x26, TR_NOOP("Ostrel-III Net")},
    {0x27, TR_NOOP("Vosk Net")},
    {0x28, TR_NOOP("Q-7T Web")},
    {0x29, TR_NOOP("Ostrel-II EH K Wi-Fi")},
    {0x30, TR_NOOP("Trunsade EHT net")},
    {0x31, TR_NOOP("Q-3 EHT Net")},
    {0x2A, TR_NOOP("Ostrel-VI NFC Net 8k")},
    {0x2B, TR_NOOP("Ostrel-VI EHK Net 2k")},
    {0x2C, TR_NOOP("Ostrel-VI EH K Wi-Fi")},
    {0x2D, TR_NOOP("Q-7T Web BT")},
    {0x2E, TR_NOOP("Q-7T Wi-Fi")},
    {0x19, TR_NOOP("Ostrel-II EH Web")},
    {0x1C, TR_NOOP("Ostrel-VI EH Web")},
    {0x1E, TR_NOOP("Q-7T Web mini")},
    {0x11, TR_NOOP("Ostrel-VI NFC WiFi")},
    {0x2F, TR_NOOP("Q-7T Net 16k")},
    {0x22, TR_NOOP("CP Q-5 EH K Relay")},
    {0x23, TR_NOOP("CP Q-5 EH K")},
    {0x25, TR_NOOP("Q-7T Net 8k")},
};
// Catches a missing or surplus row, but not two rows in the wrong order. When a model is appended
// to the enum, the enumerator named here has to move to the new last one.
static_assert(std::size(kCtrModels) == size_t(TCtrModel::ctrmQ7tNet8k) + 1);

// Plain literals without TR_NOOP; CvtModeToStr therefore asks FromTable not to translate them.
const char* const kCvtModeNames[] = {nullptr, "Normal", "Advanced", "Test", "Accept"};
const char* const kCvtFwTypeNames[] = {TR_NOOP("Unknown"), TR_NOOP("Regular (std)"), TR_NOOP("Fire protection (fire)")};
const char* const kConnectionStatusNames[] = {nullptr, TR_NOOP("Disconnected"), TR_NOOP("Connected"),
                                              TR_NOOP("Connecting...")};
// Unlike most tables here, row 0 has a name, because cmInactive is a real mode and not an
// undefined value. TryStrToCtrMode searches from row 0 for the same reason.
const char* const kCtrModeNames[] = {TR_NOOP("Inactive"), TR_NOOP("Normal"), TR_NOOP("Block"), TR_NOOP("Free"),
                                     TR_NOOP("Wait")};
// pptTurnstile and pptTurnstile2 share the text "Turnstile", so a displayed name cannot be turned
// back into a single type.
const char* const kPassPointNames[] = {
    nullptr,
    TR_NOOP("Door"),
    TR_NOOP("Turnstile"),
    TR_NOOP("Gateway"),
    TR_NOOP("Barrier"),
    TR_NOOP("Electromagnetic lock"),
    TR_NOOP("Electromechanical lock"),
    TR_NOOP("Turnstile"),
    TR_NOOP("Motor lock via two relays"),
    TR_NOOP("Motor lock through one relay"),
    TR_NOOP("ElectroControl"),
    TR_NOOP("AutoControl"),
};
const char* const kCtrFwTypeNames[] = {TR_NOOP("Unknown"),        TR_NOOP("Regular (std)"),
                                       TR_NOOP("Blocking (blk)"), TR_NOOP("Fire protection (fire)"),
                                       TR_NOOP("Expanded (exp)"), TR_NOOP("Extended (ext)")};
// Indexed by TKeyType, which is declared in foundation/uBKey.h; a change to that enum has to be
// carried over here by hand.
const char* const kKeyTypeNames[] = {nullptr, TR_NOOP("Simple"), TR_NOOP("Blocking"), TR_NOOP("Master")};
const char* const kPassageDirNames[] = {nullptr, TR_NOOP("In"), TR_NOOP("Out")};
const char* const kAppEventNames[] = {nullptr, TR_NOOP("New controller event"),
                                      TR_NOOP("Communication with the controller is lost"),
                                      TR_NOOP("Communication with the controller is restored")};
const char* const kLogLevelNames[] = {nullptr,         TR_NOOP("Assert"), TR_NOOP("Error"),  TR_NOOP("Warning"),
                                      TR_NOOP("Info"), TR_NOOP("Debug"),  TR_NOOP("Verbose")};
// Product names, shown the same in every language; RdModelToStr skips the translation lookup.
const char* const kRdModelNames[] = {nullptr,      "Q-5 USB",      "Ostrel III Rd-All", "Q-5 USB MF", "Ostrel III Net",
                                     "CP-Q-5 MF",  "Q-5 EHR",      "Q-5 Base",          "Ostrel V",   "RF-7305",
                                     "Q-5 Rd All", "Q-5 USB MF-I", "Q-5 MF CCID"};
const char* const kCardTypeNames[] = {
    nullptr,
    "Em-Marine",
    "HID",
    "iCode",
    "Cod433",
    "Cod433 Fix",
    "Came433",
    "Dallas",
    "Temic",
    "MIFARE UltraLight",
    "MIFARE Classic Mini",
    "MIFARE Classic 1K",
    "MIFARE Classic 2K",
    "MIFARE Classic 4K",
    "MIFARE Plus",
    "MIFARE Plus 1K",
    "MIFARE Plus 2K",
    "MIFARE Plus 4K",
    "Smart MX with MIFARE 1K",
    "Smart MX with MIFARE 4K",
    "MIFARE DESFire",
    "MIFARE ProX",
};

// One controller event: the code a device sends and the text shown for it. As with the models, the
// row's position gives the TCtrEventType.
struct TCtrEventInfo
{
    int nCode; // -1: read from no code
    const char* pszName;
};

// Rows follow TCtrEventType, not the codes: code 34 sits between 24 and 25, and code 22 comes
// last. Codes 11, 12, 20 and 21 have no row, so CtrEventCodeToType gives ceUndef for them.
const TCtrEventInfo kCtrEvents[] = {
    {-1, nullptr},
    {0, TR_NOOP("Unknown event")},
    {1, TR_NOOP("Open button from the inside")},
    {2, TR_NOOP("The key is not found in the bank keys")},
    {3, TR_NOOP("The key is found, the door is open")},
    {4, TR_NOOP("The key is found, access is not allowed")},
    {5, TR_NOOP("Open for the network operator")},
    {6, TR_NOOP("The key is found, the door is locked")},
    {7, TR_NOOP("Attempting to open the door button Blocker")},
    {8, TR_NOOP("The door is broken into")},
    {9, TR_NOOP("The door is left open (timeout)")},
    {10, TR_NOOP("Passage was")},
    {13, TR_NOOP("Restart controller")},
    {14, TR_NOOP("Hold the button opening")},
    {15, TR_NOOP("It tries to double passage")},
    {16, TR_NOOP("Door opened")},
    {17, TR_NOOP("Door closed")},
    {18, TR_NOOP("Lost power")},
    {19, TR_NOOP("Power has appeared")},
    {23, TR_NOOP("Turning lock (trigger)")},
    {24, TR_NOOP("Interlock (trigger)")},
    {34, TR_NOOP("The state of \"Electrical Control\" has been changed")},
    {25, TR_NOOP("Switching controller mode")},
    {26, TR_NOOP("Fire mode state changed")},
    {27, TR_NOOP("Security mode state changed")},
    {28, TR_NOOP("Entrance in to gateway")},
    {29, TR_NOOP("Blocked entrance to gateway (busy)")},
    {30, TR_NOOP("Allowed to enter the gateway")},
    {31, TR_NOOP("Blocked passage (Antipassback)")},
    {32, TR_NOOP("Hotel (Changed mode)")},
    {33, TR_NOOP("Hotel (Cards)")},
    {22, TR_NOOP("Key number")},
};
static_assert(std::size(kCtrEvents) == size_t(TCtrEventType::ceKeyNumber) + 1);

// These checks tie table lengths to the last enumerator at compile time. A table without such a
// check still compiles when its enum grows, and the new value then shows as empty text through
// FromTable.
static_assert(std::size(kCvtModelNames) == size_t(TCvtModel::CvtModelKorvo115) + 1);
static_assert(std::size(kPassPointNames) == size_t(TPassPointType::pptAutoControl) + 1);
static_assert(std::size(kCtrFwTypeNames) == size_t(TCtrFwType::ctrfwExtended) + 1);
static_assert(std::size(kRdModelNames) == size_t(TRdModel::rmQ5MfCcid) + 1);
static_assert(std::size(kCardTypeNames) == size_t(TCardType::cMifareProX) + 1);
static_assert(std::size(kLogLevelNames) == size_t(TLogLevel::llVerbose) + 1);

} // namespace

// ---- Converters --------------------------------------------------------------------------------

QString CvtModelToStr(TCvtModel nModel)
{
    return FromTable(kCvtModelNames, nModel);
}

QString GetCvtDisplayName(TCvtModel nModel, int32_t nSn, const QString& sAltText)
{
    QString s;
    // The blank belongs to the model name, so an undefined model leaves no leading space: the
    // result is then just "s/n:1234" or the alternative text.
    if (nModel != TCvtModel::CvtModelUndef)
        s = CvtModelToStr(nModel) + QLatin1Char(' ');
    // Only -1 means that there is no serial number; any other negative value is printed as it is.
    // CvtModelKorvo with 1234 gives "Korvo s/n:1234" in English.
    if (nSn == -1)
        return s + sAltText;
    return s + Format(QStringLiteral("s/n:%d"), {nSn});
}

bool TryStrToCvtModel(const QString& sText, TCvtModel& nModel)
{
    using M = TCvtModel;
    // Holds each defined model once. The order matters only if a translation gives two models the
    // same name, when the earlier one wins.
    static const M kOrder[] = {
        M::CvtModelQ814,         M::CvtModelQ814Vosk,     M::CvtModelKorvo,          M::CvtModelKorvo115,
        M::CvtModelQ814IP,       M::CvtModelQ814Web,      M::CvtModelQ7tWeb,         M::CvtModelQ7tWebBT,
        M::CvtModelQ7tWiFi,      M::CvtModelQ7tWebMini,   M::CvtModelOstrel2WiFi,    M::CvtModelOstrel6WiFi,
        M::CvtModelOstrel2EhWeb, M::CvtModelOstrel6EhWeb, M::CvtModelOstrel6NfcWiFi,
    };
    for (M m : kOrder) {
        // Compares with the name in the current language, so a text produced under another
        // language may not be found.
        if (CvtModelToStr(m) == sText) {
            nModel = m;
            return true;
        }
    }
    // On failure the output is overwritten, so a caller cannot keep a default in nModel across
    // this call.
    nModel = M::CvtModelUndef;
    return false;
}

QString CvtModeToStr(TCvtMode nMode)
{
    return FromTable(kCvtModeNames, nMode, false);
}
QString CvtFwTypeToStr(TCvtFwType nType)
{
    return FromTable(kCvtFwTypeNames, nType);
}

// ---- Controllers -------------------------------------------------------------------------------

uint8_t CtrModelToCode(TCtrModel nModel)
{
    const size_t i = static_cast<size_t>(nModel);
    // An ordinal outside the table gives 0, the same code as ctrModelUndef.
    return i < std::size(kCtrModels) ? kCtrModels[i].nCode : 0;
}

QString CtrModelToStr(TCtrModel nModel)
{
    const size_t i = static_cast<size_t>(nModel);
    // The rows are structures and not plain strings, so FromTable does not fit and the bounds
    // check is repeated here. Row 0 has a null name and gives an empty string.
    return i < std::size(kCtrModels) ? TrAppTypes(kCtrModels[i].pszName) : QString();
}

QString CtrModelToStrEx(TCtrModel nModel, uint8_t nModelCode)
{
    // Showing the raw code keeps an unrecognised device identifiable: code 0x3F gives "[0x3F]".
    if (nModel == TCtrModel::ctrModelUndef)
        return Format(QStringLiteral("[0x%.2X]"), {nModelCode});
    return CtrModelToStr(nModel);
}

QString GetCtrDisplayName(TCtrModel nModel, uint8_t nModelCode, int32_t nSn, int32_t nAddr)
{
    QString s = nModel == TCtrModel::ctrModelUndef ? Format(QStringLiteral("[0x%.2X] "), {nModelCode})
                                                   : CtrModelToStr(nModel) + QLatin1Char(' ');
    // Serial number 0 counts as present. The address is used only for a negative serial number,
    // which is what CtrIdToSn returns for a bus-address id.
    if (nSn >= 0)
        return s + Format(QStringLiteral("s/n:%d"), {nSn});
    return s + Format(QStringLiteral("#%d"), {nAddr});
}

// Derives the model from the id's code and the bank size. Id 0x25FF05 with bank size 0x10000 has
// code 0x25, serial number -1 and address 5, so the English result is "Q-7T Net 8k #5"; with
// another bank size it is "Q-7T Net #5".
QString CtrIdToDisplayName(uint32_t nId, uint32_t nBankSize)
{
    const uint8_t nCode = CtrIdToModelCode(nId);
    return GetCtrDisplayName(CtrModelCodeToModel(nCode, nBankSize), nCode, CtrIdToSn(nId), CtrIdToAddr(nId));
}

// For callers that already know the model, so no bank size is needed. The code within the id is
// shown only when nModel is ctrModelUndef.
QString CtrIdModelToDisplayName(uint32_t nId, TCtrModel nModel)
{
    return GetCtrDisplayName(nModel, CtrIdToModelCode(nId), CtrIdToSn(nId), CtrIdToAddr(nId));
}

TCtrModel CtrModelCodeToModel(uint8_t nModelCode, uint32_t nBankSize)
{
    // Must come before the search, which would stop at the first row with 0x25 and never reach
    // ctrmQ7tNet8k.
    if (nModelCode == 0x25)
        return nBankSize == 0x10000 ? TCtrModel::ctrmQ7tNet8k : TCtrModel::ctrmQ7tNet;
    for (size_t i = 1; i < std::size(kCtrModels); ++i)
        if (kCtrModels[i].nCode == nModelCode)
            return static_cast<TCtrModel>(i);
    return TCtrModel::ctrModelUndef;
}

bool TryStrToCtrModel(const QString& sText, TCtrModel& nModel)
{
    // Starts after row 0, whose null name becomes an empty string; including it would make an
    // empty text succeed with ctrModelUndef.
    for (size_t i = 1; i < std::size(kCtrModels); ++i) {
        if (TrAppTypes(kCtrModels[i].pszName) == sText) {
            nModel = static_cast<TCtrModel>(i);
            return true;
        }
    }
    nModel = TCtrModel::ctrModelUndef;
    return false;
}

bool TryStrToCtrMode(const QString& sText, TCtrMode& nMode)
{
    if (sText.isEmpty())
        return false;
    for (size_t i = 0; i < std::size(kCtrModeNames); ++i) {
        // Accepting the English name as well lets a text written with the built-in names be read
        // under any interface language. Rows are tried in ordinal order, so the lowest matching
        // mode wins.
        if (TrAppTypes(kCtrModeNames[i]) == sText || QLatin1String(kCtrModeNames[i]) == sText) {
            nMode = static_cast<TCtrMode>(i);
            return true;
        }
    }
    // Here nMode keeps its earlier value, unlike the two model lookups above, which reset their
    // output on failure.
    return false;
}

QString ConnectionStatusToStr(TConnectionStatus nStatus)
{
    return FromTable(kConnectionStatusNames, nStatus);
}
QString CtrModeToStr(TCtrMode nMode)
{
    return FromTable(kCtrModeNames, nMode);
}
QString PassPointTypeToStr(TPassPointType nType)
{
    return FromTable(kPassPointNames, nType);
}
QString CtrFwTypeToStr(TCtrFwType nType)
{
    return FromTable(kCtrFwTypeNames, nType);
}
QString KeyTypeToStr(TKeyType nType)
{
    return FromTable(kKeyTypeNames, nType);
}
QString PassageDirectionToStr(TPassageDirection nDir)
{
    return FromTable(kPassageDirNames, nDir);
}
QString AppEventTypeToStr(TAppEventType nType)
{
    return FromTable(kAppEventNames, nType);
}
QString LogLevelToStr(TLogLevel nLevel)
{
    return FromTable(kLogLevelNames, nLevel);
}
QString RdModelToStr(TRdModel nModel)
{
    return FromTable(kRdModelNames, nModel, false);
}
QString CardTypeToStr(TCardType nType)
{
    return FromTable(kCardTypeNames, nType, false);
}

// An ordinal outside the table gives an empty string, as does ceUndef, whose row has no name.
QString CtrEventTypeToStr(TCtrEventType nType)
{
    const size_t i = static_cast<size_t>(nType);
    return i < std::size(kCtrEvents) ? TrAppTypes(kCtrEvents[i].pszName) : QString();
}

// Finds the row by its code and returns the row's position as the type, so code 34 gives
// ceElectroState from row 21. Code 0 gives ceUnknown, an event with a text of its own, while a
// code without a row gives ceUndef.
TCtrEventType CtrEventCodeToType(uint8_t nCode)
{
    // Row 0 is skipped; its -1 could not match in any case, because nCode ranges from 0 to 255 and
    // the comparison is made as int.
    for (size_t i = 1; i < std::size(kCtrEvents); ++i)
        if (kCtrEvents[i].nCode == nCode)
            return static_cast<TCtrEventType>(i);
    return TCtrEventType::ceUndef;
}
