#pragma once

// The rules of the settings dialog's "Confirmations" page as plain code: one row per line of the
// "RCONFIRMS" handbook (the loaded language's copy first), row N standing for the confirmation of
// value N (rows past the ninth stand for none), each row's question as its tip, and the set of
// questions asked, edited in the working copy directly. Main thread only.

#include "foundation/uGuiTypes.h"

#include <QString>
#include <QStringList>

#include <optional>

class ISettingsDlg;

class TSConfirmPgData
{
public:
    static constexpr uint32_t kAllConfirms = 511;
    static constexpr uint32_t kDefaultConfirms = 508;

    explicit TSConfirmPgData(ISettingsDlg& ADlg);

    // The captions of a handbook text: CR LF separated lines, none after the last.
    static QStringList ParseCaptions(const QByteArray& AText);
    // The flag row ARow stands for, none past the ninth row.
    static std::optional<TConfirmFlag> TryRowToFlag(int ARow);
    // The question the row's confirmation asks, as the tip shows it; empty for a row without one.
    static QString RowTip(int ARow);

    const QStringList& Captions() const { return m_aCaptions; }
    bool RowChecked(int ARow) const;
    // A ticked or unticked row; false for a row that stands for no confirmation.
    bool SetRowChecked(int ARow, bool AChecked);
    // The whole set; false when it held that already.
    bool SetConfirms(uint32_t ABits);
    bool ResetToDefault() { return SetConfirms(kDefaultConfirms); }

private:
    ISettingsDlg& m_rDlg;
    QStringList m_aCaptions;
};
