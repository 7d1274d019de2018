#pragma once

// The configuration block a controller configuration page edits, apart from its widgets: the bytes
// exactly as read from the controller or a file (patched in place, never rebuilt), their state, the
// fields decoded by the open controller's model, and the per-model lists the page shows. Main thread
// only.

#include "devices/uCtrCfgParams.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

enum class TCfgParamsStatus : uint8_t
{
    CfgParamsEmpty,
    CfgParamsLoaded,
    CfgParamsBadSize,
    CfgParamsBadCS
};

QString CfgParamsStatusText(TCfgParamsStatus AStatus);
// "Wrong data size (not a suitable model?)."
QString CfgWrongSizeText();

class TCtrCfgBlock
{
public:
    // The models whose block layout is known: ctrmQ7tNet, ctrmQ7tWeb, ctrmOstrel2WiFi.
    static bool HasLayout(TCtrModel AModel);
    // The length of the model's block; 0 without a layout.
    static int32_t LayoutSize(TCtrModel AModel);
    // The flags (bits over the ordinals, the reader mode never) the model's flag list shows.
    static uint8_t FlagMask(TCtrModel AModel);
    static QString FlagText(TCtrCfgFlag AFlag);
    // The listed flags of a model in order.
    static std::vector<TCtrCfgFlag> ListedFlags(TCtrModel AModel);
    // Whether the model's block holds the memory size.
    static bool HasMemSize(TCtrModel AModel);
    // "488", "1000", "2024", "4072", "8168" (512 x 2^k - 24); the index is the memory-size type.
    static QStringList MemSizeItems();
    // The passage-point types 1 to 11 by their display names; the index is the type - 1.
    static QStringList PassPtItems();

    // Replaces the block and decodes it by AModel: empty is CfgParamsEmpty; a block the model's decoder
    // refuses (shorter than its layout) or a model without a layout CfgParamsBadSize; else
    // CfgParamsLoaded or, when byte 0 is not the block's check byte, CfgParamsBadCS.
    void Load(const QByteArray& AData, TCtrModel AModel);
    // Patches the fields and a fresh check byte into the block in place (over the layout's length; the
    // block keeps its own length). False for a model without a layout and for a block too short.
    bool Encode(TCtrModel AModel);
    // Only a decoded block may be edited, saved and written.
    bool Decoded() const
    {
        return m_nStatus == TCfgParamsStatus::CfgParamsLoaded || m_nStatus == TCfgParamsStatus::CfgParamsBadCS;
    }

    // Whether a block may go from a file to a controller of AModel unchanged: the error text, or empty
    // when it may. An empty block never may ("Invalid value."); for a model with a known layout the
    // block must be as long as the layout and carry its check byte; other models take any block.
    static QString CheckFileToCtr(const QByteArray& ABlock, TCtrModel AModel);

    const QByteArray& Data() const { return m_oCfgData; }
    TCfgParamsStatus Status() const { return m_nStatus; }
    TCtrCfgParams& Params() { return m_rCfgParams; }
    const TCtrCfgParams& Params() const { return m_rCfgParams; }

private:
    QByteArray m_oCfgData;
    TCfgParamsStatus m_nStatus = TCfgParamsStatus::CfgParamsEmpty;
    TCtrCfgParams m_rCfgParams;
};
