// What the device search knows of USB devices: the identities it recognises and the product texts
// that name a converter or a desktop reader model.

#include "devices/uDevSearch.h"

#include <array>

namespace {

struct TUsbIdentity
{
    uint16_t m_nVendor;
    uint16_t m_nProduct;
    bool m_fDeskReader;
    // rmModelUndef: the model comes from the product text.
    TRdModel m_nRdModel;
};

constexpr std::array<TUsbIdentity, 6> kUsbIdentities{{
    {0x0403, 0x1234, true, TRdModel::rmModelUndef},
    {0x0403, 0x1237, false, TRdModel::rmModelUndef},
    {0x0403, 0x6001, false, TRdModel::rmModelUndef},
    {0x2184, 0x0011, true, TRdModel::rmQ5Base},
    {0x3168, 0x0100, true, TRdModel::rmModelUndef},
    {0x3168, 0x0106, true, TRdModel::rmQ5UsbMFI},
}};

template <class TModel> struct TProductName
{
    const char16_t* m_sName;
    TModel m_nModel;
};

static_assert(TCvtModel{} == TCvtModel::CvtModelUndef && TRdModel{} == TRdModel::rmModelUndef);

// The model a product text names, or the undefined model when none does.
template <class TModel, std::size_t N>
TModel ModelByProductName(const std::array<TProductName<TModel>, N>& ATable, const QString& AName)
{
    for (const TProductName<TModel>& r : ATable)
        if (AName == QStringView(r.m_sName))
            return r.m_nModel;
    return TModel{};
}

constexpr std::array<TProductName<TCvtModel>, 2> kCvtProducts{{
    {u"USB <-> RS-485/422", TCvtModel::CvtModelQ814},
    {u"Q814 VOSK Converter", TCvtModel::CvtModelQ814Vosk},
}};

constexpr std::array<TProductName<TRdModel>, 6> kRdProducts{{
    {u"USB Adapter Q5-USB", TRdModel::rmQ5RdAll},
    {u"USB KR Mifare Adapter", TRdModel::rmQ5UsbMf},
    {u"USB KR RF-73 Adapter", TRdModel::rmRf7305},
    {u"USB Tamberlyn Adapter Q-5 EHR", TRdModel::rmQ5Ehr},
    {u"USB Tamberlyn RFID Adapter", TRdModel::rmQ5Usb},
    {u"USB Serial Converter", TRdModel::rmQ5Usb},
}};

} // namespace

TCvtModel UsbNameToCvtModel(const QString& AName)
{
    return ModelByProductName(kCvtProducts, AName);
}

TRdModel UsbNameToRdModel(const QString& AName)
{
    return ModelByProductName(kRdProducts, AName);
}

bool LookupUsbIdentity(uint16_t AVendor, uint16_t AProduct, bool& VDeskReader, TRdModel& VRdModel)
{
    for (const TUsbIdentity& r : kUsbIdentities)
        if (r.m_nVendor == AVendor && r.m_nProduct == AProduct) {
            VDeskReader = r.m_fDeskReader;
            VRdModel = r.m_nRdModel;
            return true;
        }
    return false;
}
