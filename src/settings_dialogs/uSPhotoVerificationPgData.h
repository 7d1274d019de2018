#pragma once

// The rules of the settings dialog's photo-verification page over the working copy: the columns of
// the window's event table as a check list dragged into their order (ticked: visible), the auto-hide
// switch that enables the time-out, the time-out in seconds stored as milliseconds rounded to the
// nearest one, and the reset to the defaults. Main thread only.

#include "settings_dialogs/uSettingsCheckRows.h"
#include "settings_dialogs/uSettingsTab.h"

#include <QString>

#include <cstdint>

class TSPhotoVerificationPgData
{
public:
    explicit TSPhotoVerificationPgData(ISettingsDlg& ADlg) : m_rDlg(ADlg) {}

    // The caption of a table column (a TPVTblParam value), empty for another value.
    static QString ParamCaption(int AValue);
    // Seconds as the page shows them to the stored milliseconds, and back.
    static uint32_t SecondsToMs(double ASeconds);
    static double MsToSeconds(uint32_t AMs) { return AMs / 1000.0; }

    // The rows from the working copy: the order, each ticked while its column is visible.
    void LoadRows();
    const TSettingsCheckRows& Rows() const { return m_oRows; }
    void TickRow(int ARow, bool AChecked);
    // A drag of row AFrom dropped on ARowUnderMouse (-1: below the rows); false when nothing moved.
    bool DropRow(int AFrom, int ARowUnderMouse);
    // The rows into the working copy: the order and the hidden set.
    void SaveRows();

    bool AutoHide() const;
    // The user's click on "Auto hide": stored at once, the dialog modified.
    void SetAutoHide(bool AValue);

    // Every value of the page to its default; false when all were so already.
    bool ResetToDefault();

private:
    ISettingsDlg& m_rDlg;
    TSettingsCheckRows m_oRows;
};
