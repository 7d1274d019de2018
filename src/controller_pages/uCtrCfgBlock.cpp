/*
 * Holds a controller's configuration block as raw bytes beside its decoded fields, and supplies
 * the texts and lists for showing them. Load stores the bytes, judges the check byte and decodes
 * by model; edits go to the decoded fields, and Encode patches them back into the same bytes.
 * Loading and encoding must use the same model, since the layouts differ. CheckFileToCtr tests a
 * block on its own, without loading it.
 */
#include "controller_pages/uCtrCfgBlock.h"

#include <QCoreApplication>

namespace {

QString Tr(const char* AText)
{
    // The context has to match the one in QT_TRANSLATE_NOOP below, or the flag texts would not be
    // found in the translations.
    return QCoreApplication::translate("TfmCtrControllerPg", AText);
}

const uint8_t* Bytes(const QByteArray& A)
{
    // The pointer is valid only until the array is changed or destroyed.
    return reinterpret_cast<const uint8_t*>(A.constData());
}

bool CheckByteFits(const QByteArray& A)
{
    // The empty test guards the access to byte 0. The cast is needed because char may be signed:
    // 0xF0 would otherwise read as -16 and never equal an unsigned check byte.
    return !A.isEmpty() && uint8_t(A[0]) == TCtrCfgParams::CalcCrc(Bytes(A), int32_t(A.size()));
}

} // namespace

QString CfgParamsStatusText(TCfgParamsStatus AStatus)
{
    switch (AStatus) {
    case TCfgParamsStatus::CfgParamsLoaded:
        return Tr("The data is successfully loaded.");
    case TCfgParamsStatus::CfgParamsBadSize:
        return CfgWrongSizeText();
    case TCfgParamsStatus::CfgParamsBadCS:
        return Tr("Data is loaded. Wrong checksum.");
    default:
        return Tr("Need to load data.");
    }
}

QString CfgWrongSizeText()
{
    return Tr("Wrong data size (not a suitable model?).");
}

bool TCtrCfgBlock::HasLayout(TCtrModel AModel)
{
    // Size 0 stands for "no layout", so a new model becomes known here once LayoutSize lists it.
    return LayoutSize(AModel) != 0;
}

int32_t TCtrCfgBlock::LayoutSize(TCtrModel AModel)
{
    switch (AModel) {
    case TCtrModel::ctrmQ7tNet:
        return TCtrCfgParams::Q7tNetCfgSize;
    case TCtrModel::ctrmQ7tWeb:
        return TCtrCfgParams::Q7tWebCfgSize;
    case TCtrModel::ctrmOstrel2WiFi:
        return TCtrCfgParams::O2WFCfgSize;
    default:
        return 0;
    }
}

uint8_t TCtrCfgBlock::FlagMask(TCtrModel AModel)
{
    switch (AModel) {
    case TCtrModel::ctrmQ7tNet:
        // Bits 0, 1, 5 and 6. ListedFlags skips bit 0, which leaves flags 1, 5 and 6 for this
        // model.
        return 0x63;
    case TCtrModel::ctrmQ7tWeb:
        return 0x7F;
    case TCtrModel::ctrmOstrel2WiFi:
        return 0xFF;
    default:
        return 0;
    }
}

QString TCtrCfgBlock::FlagText(TCtrCfgFlag AFlag)
{
    // Indexed by the flag's ordinal, so the order must follow TCtrCfgFlag. Ordinal 0 has no text
    // and gives an empty string.
    static const char* const c_aTexts[] = {
        nullptr,
        QT_TRANSLATE_NOOP("TfmCtrControllerPg", "Wiegand-26"),
        QT_TRANSLATE_NOOP("TfmCtrControllerPg", "Two banks"),
        QT_TRANSLATE_NOOP("TfmCtrControllerPg", "Join"),
        QT_TRANSLATE_NOOP("TfmCtrControllerPg", "APB Mode"),
        QT_TRANSLATE_NOOP("TfmCtrControllerPg", "Using two zones"),
        QT_TRANSLATE_NOOP("TfmCtrControllerPg", "Interlock activates the guard"),
        QT_TRANSLATE_NOOP("TfmCtrControllerPg", "Fire alarm by pushbutton"),
    };
    const char* p = c_aTexts[size_t(AFlag)];
    return p != nullptr ? Tr(p) : QString();
}

std::vector<TCtrCfgFlag> TCtrCfgBlock::ListedFlags(TCtrModel AModel)
{
    std::vector<TCtrCfgFlag> a;
    const uint8_t nMask = FlagMask(AModel);
    // Starts at 1 because flag 0 is not listed, even where its mask bit is set.
    for (int i = 1; i < 8; ++i)
        if ((nMask >> i & 1) != 0)
            a.push_back(TCtrCfgFlag(i));
    return a;
}

bool TCtrCfgBlock::HasMemSize(TCtrModel AModel)
{
    return AModel == TCtrModel::ctrmQ7tWeb || AModel == TCtrModel::ctrmOstrel2WiFi;
}

QStringList TCtrCfgBlock::MemSizeItems()
{
    QStringList a;
    // The shift comes before the subtraction: for k = 3, 512 becomes 4096 and the item reads
    // "4072".
    for (int k = 0; k <= 4; ++k)
        a << QString::number((512 << k) - 24);
    return a;
}

QStringList TCtrCfgBlock::PassPtItems()
{
    QStringList a;
    for (int i = int(TPassPointType::pptDoor); i <= int(TPassPointType::pptAutoControl); ++i)
        a << PassPointTypeToStr(TPassPointType(i));
    return a;
}

void TCtrCfgBlock::Load(const QByteArray& AData, TCtrModel AModel)
{
    m_oCfgData = AData;
    // Clears fields of an earlier block, which would otherwise remain if the decoder refuses this
    // one.
    m_rCfgParams = TCtrCfgParams();
    // Not an index of MemSizeItems, so a block without a memory size does not look like type 0.
    m_rCfgParams.m_nBankSizeType = -1;
    m_rCfgParams.m_nPassPtType = TPassPointType::pptDoor;
    if (m_oCfgData.isEmpty()) {
        m_nStatus = TCfgParamsStatus::CfgParamsEmpty;
        return;
    }
    // Provisional: a wrong check byte does not prevent decoding, and a refused decode below
    // replaces either result with CfgParamsBadSize.
    m_nStatus = CheckByteFits(m_oCfgData) ? TCfgParamsStatus::CfgParamsLoaded : TCfgParamsStatus::CfgParamsBadCS;
    const uint8_t* p = Bytes(m_oCfgData);
    const auto n = int32_t(m_oCfgData.size());
    bool fDecoded = false;
    switch (AModel) {
    case TCtrModel::ctrmQ7tNet:
        fDecoded = m_rCfgParams.DecodeQ7tNetCfg(p, n);
        break;
    case TCtrModel::ctrmQ7tWeb:
        fDecoded = m_rCfgParams.DecodeQ7tWebCfg(p, n);
        break;
    case TCtrModel::ctrmOstrel2WiFi:
        fDecoded = m_rCfgParams.DecodeO2WFCfg(p, n);
        break;
    // No decoder runs for other models, so fDecoded stays false and the status becomes
    // CfgParamsBadSize.
    default:
        break;
    }
    if (!fDecoded)
        m_nStatus = TCfgParamsStatus::CfgParamsBadSize;
}

bool TCtrCfgBlock::Encode(TCtrModel AModel)
{
    // The non-const data() detaches a shared array, so copies of the block held elsewhere keep
    // their old bytes.
    auto* p = reinterpret_cast<uint8_t*>(m_oCfgData.data());
    auto n = int32_t(m_oCfgData.size());
    switch (AModel) {
    case TCtrModel::ctrmQ7tNet:
        return m_rCfgParams.EncodeQ7tNetCfg(p, n);
    case TCtrModel::ctrmQ7tWeb:
        return m_rCfgParams.EncodeQ7tWebCfg(p, n);
    case TCtrModel::ctrmOstrel2WiFi:
        return m_rCfgParams.EncodeO2WFCfg(p, n);
    default:
        return false;
    }
}

QString TCtrCfgBlock::CheckFileToCtr(const QByteArray& ABlock, TCtrModel AModel)
{
    if (ABlock.isEmpty())
        return Tr("Invalid value.");
    // Without a known layout there is no length or check byte to compare, so any block that is not
    // empty is accepted.
    if (!HasLayout(AModel))
        return {};
    // Only shorter blocks are refused here; for a longer one the check below is given the full
    // length.
    if (ABlock.size() < LayoutSize(AModel))
        return CfgWrongSizeText();
    return CheckByteFits(ABlock) ? QString() : Tr("Invalid value.");
}
