#pragma once

// What the controller dialog ("Controller properties") edits, as a plain class: the controllers of the
// document marked ctrisEditing, their common values, which properties are common (m_nParams) and which
// the dialog will write (m_nCurrParams), the area and address lists, and Apply, which writes through the
// data model and, for one controller on a converter in normal mode, starts the change of its bus address.
// Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uSet.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TArea;
class TCtrInfo;
class TCvtAppCmd;
class TCvtHandle;
class TFacility;

class TControllerDlgData
{
public:
    enum class TParamId : uint8_t
    {
        piName,
        piAlwaysPresent,
        piFwType,
        piHidden,
        piEventLog,
        piQuickEvent,
        piInnerArea,
        piOuterArea,
        piDescription
    };
    using TParamIds = TSet<TParamId, 9>;
    static TParamIds AllParams();

    // One item of an area list: "<None>" and the separators between facilities carry no area.
    struct TAreaItem
    {
        QString m_sText;
        TArea* m_pArea = nullptr;
    };

    TControllerDlgData() = default;
    // Detaches from an address command still running: its completion no longer reaches this object.
    ~TControllerDlgData();
    TControllerDlgData(const TControllerDlgData&) = delete;
    TControllerDlgData& operator=(const TControllerDlgData&) = delete;

    // Takes the controllers of ACtrs that carry ctrisEditing (in list order); ACvtH is the converter
    // handle given by the opener (may be none).
    void Load(const std::vector<TCtrInfo*>& ACtrs, TCvtHandle* ACvtH);
    bool SingleMode() const { return m_pCtrI != nullptr; }
    // The address group is shown: one controller, a handle, and its converter not in advanced mode.
    bool AddressShown() const { return m_fAddressShown; }
    // " (name)" for one controller, " (%d pcs.)" otherwise, after ABaseCaption.
    QString Caption(const QString& ABaseCaption) const;

    bool IsCommon(TParamId AParam) const { return m_nParams.Contains(AParam); }
    bool IsCurrent(TParamId AParam) const { return m_nCurrParams.Contains(AParam); }
    void SetCurrent(TParamId AParam, bool AOn);

    // "<None>", then per facility that has areas (facilities by name) an empty item unless it is the
    // first facility in that order, and its areas depth first ("facility: parent > child"). AIndented
    // (the information page's boxes): no separators, and a child is "facility: " with three blanks per
    // level before its own name.
    static std::vector<TAreaItem> AreaItems(const std::vector<std::unique_ptr<TFacility>>& AFacs,
                                            bool AIndented = false);
    // The index of the item carrying AArea, else 0 ("<None>").
    static int AreaItemIndex(const std::vector<TAreaItem>& AItems, const TArea* AArea);
    // The 256 items of the address list for the controller edited alone.
    std::vector<QString> AddressItems() const;

    // Writes what the dialog holds (one controller: all values; several: the current properties, each
    // keeping its own name). False when the dialog may not close: the chosen address belongs to a present
    // controller of the same port (an error box says so and nothing is written), or an address command
    // was started (OnAddressDone then follows). Exceptions of the setters and the command pass on.
    bool Apply();
    // The address command is running.
    bool AddressPending() const { return m_pAddressCmd != nullptr; }
    // Lets go of a running address command (the dialog closes): the command still ends, its completion
    // reaches nobody here.
    void DetachAddressCmd();

    // Called on the main thread when the address command ended (ASucceeded: its status is not negative).
    std::function<void(bool ASucceeded)> OnAddressDone;

    QString m_sName;
    int32_t m_nNewAddress = -1;
    bool m_fAlwaysPresent = false;
    bool m_fHidden = false;
    bool m_fEventLog = false;
    bool m_fQuickEvent = false;
    TCtrFwType m_nFwType = TCtrFwType::ctrfwUnknown;
    TArea* m_pInnerArea = nullptr;
    TArea* m_pOuterArea = nullptr;
    QString m_sDescription;
    TParamIds m_nParams;
    TParamIds m_nCurrParams;
    int m_nCtrICount = 0;
    TCtrInfo* m_pCtrI = nullptr;
    bool m_fModified = false;
    bool m_fOkMode = false;
    TCvtHandle* m_pCvtH = nullptr;

private:
    bool AddressOccupied() const;
    void StartAddressCmd();
    void AddressCmdDone(TCvtAppCmd* ACmd);

    std::vector<TCtrInfo*> m_aCtrs;
    bool m_fAddressShown = false;
    // The running address command, with a reference held until it ends or this object goes.
    TCvtAppCmd* m_pAddressCmd = nullptr;
};
