// The connection page's firmware updates over the selected rows: a file the operator picks, or the
// newer supplied firmware, for each selected converter of the device tree (its port opened by the
// page) and for each selected controller of the current table whose converter the page holds. One
// foreground command per device; an image that does not suit a device is refused with a message and
// the rest of the selection goes on.
#include "main_window/connection_page/ConnectPg.h"

#include "devices/uFirmwareImage.h"
#include "main_window/connection_page/uConnectPgRows.h"
#include "main_window/uDevFirmware.h"
#include "storage/uDbDoc.h"

namespace {

QWidget* FwDialogOwner(const TfmConnectPg* APage)
{
    return APage->Host().DialogParent(APage->window());
}

// The converters of the selected converter rows that have a current port, in row order.
std::vector<TCvtInfo*> FwSelectedCvts(const TDevViewData& AData)
{
    std::vector<TCvtInfo*> a;
    for (int i : SelectedDevRows(AData)) {
        const TDevViewData::TDvdRec& r = AData.GetRec(i);
        if (r.m_nType == TDvdItemType::DvdItemCvt && r.Cvt()->CurrentPort() != nullptr)
            a.push_back(r.Cvt());
    }
    return a;
}

std::vector<TCtrInfo*> FwSelectedDevCtrs(const TDevViewData& AData)
{
    std::vector<TCtrInfo*> a;
    for (int i : SelectedDevRows(AData)) {
        const TDevViewData::TDvdRec& r = AData.GetRec(i);
        if (r.m_nType == TDvdItemType::DvdItemCtr)
            a.push_back(r.Ctr());
    }
    return a;
}

// The controllers of the controller table's selected rows, each once although a controller may be
// listed in several groups: the walk marks what it took (ctrisMarked, cleared on all first).
std::vector<TCtrInfo*> FwSelectedTableCtrs(const TCtrViewData& AData)
{
    g_pDbDoc->ExcludeAllCtrStateFlag(TCtrIStateFlag::ctrisMarked);
    std::vector<TCtrInfo*> a;
    for (int i : SelectedCtrRows(AData)) {
        TCtrInfo* pCtrI = AData.GetCtrInfo(i);
        if (pCtrI == nullptr || pCtrI->HasState(TCtrIStateFlag::ctrisMarked))
            continue;
        pCtrI->SetState(TCtrIStateFlag::ctrisMarked, true);
        a.push_back(pCtrI);
    }
    return a;
}

// The same image to every converter; the model test per converter comes before its port is opened.
bool StartCvtFwWalk(TfmConnectPg& APage, const std::vector<TCvtInfo*>& ACvts,
                    const std::function<bool(TCvtInfo&, QByteArray&, QString&)>& AImageOf)
{
    bool fStarted = false;
    for (TCvtInfo* pCvtI : ACvts) {
        QByteArray aImage;
        QString sPath;
        if (!AImageOf(*pCvtI, aImage, sPath))
            continue;
        if (!AcceptFwImage(CheckCvtFirmware(aImage, sPath, pCvtI->m_nModel), sPath))
            continue;
        TfmConnectPg::TCvtH* pCvtH = APage.DevWork().OpenCvtPort(pCvtI->CurrentPort(), false, false, true);
        fStarted = StartCvtFirmwareCmd(pCvtH->m_oCvtH, aImage, sPath, *pCvtI) || fStarted;
    }
    return fStarted;
}

} // namespace

bool TfmConnectPg::DoCvtSetFirmware()
{
    if (SelectedDevRows(m_oDevVD).empty())
        return false;
    const QString sPath = ChooseFirmwareFile(FwDialogOwner(this));
    if (sPath.isEmpty())
        return false;
    const QByteArray aImage = ReadFirmwareFile(sPath);
    // A broken image suits no converter: said once.
    if (!AcceptFwImage(IsValidCvtFirmwareImage(aImage) ? TFwImageFit::fifSuitable : TFwImageFit::fifIncorrect, sPath))
        return false;
    return StartCvtFwWalk(*this, FwSelectedCvts(m_oDevVD), [&](TCvtInfo&, QByteArray& VImage, QString& VPath) {
        VImage = aImage;
        VPath = sPath;
        return true;
    });
}

bool TfmConnectPg::DoCvtUpgradeFW()
{
    return StartCvtFwWalk(*this, FwSelectedCvts(m_oDevVD), [](TCvtInfo& ACvtI, QByteArray& VImage, QString& VPath) {
        TCvtFwInfo rInfo;
        if (!FindNewerSuppliedCvtFw(ACvtI, rInfo, VPath))
            return false;
        VImage = ReadFirmwareFile(VPath);
        return true;
    });
}

bool TfmConnectPg::DoSetCtrFirmware()
{
    return m_nCurrTableId == TTableId::tiDevs ? DevSetCtrFirmware() : CtrSetCtrFirmware();
}

bool TfmConnectPg::DoUpgradeCtrFW()
{
    return m_nCurrTableId == TTableId::tiDevs ? DevUpgradeCtrFirmware() : CtrUpgradeCtrFirmware();
}

namespace {

// One command per controller with a serial number whose converter the page holds; AImageOf gives the
// image, its file and the info text of a controller, or false to pass it over.
bool StartCtrFwWalk(TfmConnectPg& APage, const std::vector<TCtrInfo*>& ACtrs,
                    const std::function<bool(TCtrInfo&, QByteArray&, QString&)>& AImageOf)
{
    bool fStarted = false;
    for (TCtrInfo* pCtrI : ACtrs) {
        QByteArray aImage;
        QString sPath;
        if (pCtrI->m_nSn < 0 || !AImageOf(*pCtrI, aImage, sPath))
            continue;
        TfmConnectPg::TCvtH* pCvtH = APage.DevHandles().CvtByCtrId(pCtrI->m_nId);
        if (pCvtH == nullptr)
            continue;
        fStarted = StartCtrFirmwareCmd(pCvtH->m_oCvtH, aImage, sPath, *pCtrI, CtrFwInfoText(sPath)) || fStarted;
    }
    return fStarted;
}

// The chosen file for every controller; nothing without a selected row or when the dialog is cancelled.
bool SetCtrFirmwareFromFile(TfmConnectPg& APage, bool AAnyRow, const std::function<std::vector<TCtrInfo*>()>& ACtrs)
{
    if (!AAnyRow)
        return false;
    const QString sPath = ChooseFirmwareFile(FwDialogOwner(&APage));
    if (sPath.isEmpty())
        return false;
    const QByteArray aImage = ReadFirmwareFile(sPath);
    if (!AcceptFwImage(IsValidCtrFirmwareImage(aImage) ? TFwImageFit::fifSuitable : TFwImageFit::fifIncorrect, sPath))
        return false;
    return StartCtrFwWalk(APage, ACtrs(), [&](TCtrInfo&, QByteArray& VImage, QString& VPath) {
        VImage = aImage;
        VPath = sPath;
        return true;
    });
}

bool SuppliedCtrImage(TCtrInfo& ACtrI, QByteArray& VImage, QString& VPath)
{
    TCtrFwInfo rInfo;
    if (!FindNewerSuppliedCtrFw(ACtrI, rInfo, VPath))
        return false;
    VImage = ReadFirmwareFile(VPath);
    return true;
}

} // namespace

bool TfmConnectPg::DevSetCtrFirmware()
{
    return SetCtrFirmwareFromFile(*this, !SelectedDevRows(m_oDevVD).empty(), [this] { return FwSelectedDevCtrs(m_oDevVD); });
}

bool TfmConnectPg::CtrSetCtrFirmware()
{
    return SetCtrFirmwareFromFile(*this, !SelectedCtrRows(m_oCtrVD).empty(),
                                  [this] { return FwSelectedTableCtrs(m_oCtrVD); });
}

bool TfmConnectPg::DevUpgradeCtrFirmware()
{
    return StartCtrFwWalk(*this, FwSelectedDevCtrs(m_oDevVD), SuppliedCtrImage);
}

bool TfmConnectPg::CtrUpgradeCtrFirmware()
{
    return StartCtrFwWalk(*this, FwSelectedTableCtrs(m_oCtrVD), SuppliedCtrImage);
}
