#pragma once

// The rules of the settings dialog's "Controller" page and its "Search" page as plain code: the
// connection options with the parameter groups read again at every connection (row N of the list is
// the parameter kind of value N + 1, its bit in the set), and the search's time-outs, attempts and
// options (the serial-number polling time-out, edited on the advanced page, passes through).
// Main thread only.

#include <QString>

#include <cstdint>

class ISettingsDlg;
class QLocale;

class TSControllerPgData
{
public:
    static constexpr int kRowCount = 9;
    // Every kind from the controller's information lines to the occupancy maximums.
    static constexpr uint32_t kAllKinds = 1022;

    struct TChecks
    {
        bool m_fRestoreConnect = false;
        bool m_fUpdateFW = false;
        bool m_fAutoExit = false;
    };

    explicit TSControllerPgData(ISettingsDlg& ADlg) : m_rDlg(ADlg) {}

    static QString RowCaption(int ARow);
    bool RowChecked(int ARow) const;
    // The row's kind set or cleared; the dialog is marked modified.
    void SetRowChecked(int ARow, bool AChecked);
    // Every kind or none; false when the set held that already.
    bool CheckAll();
    bool UncheckAll();

    TChecks LoadChecks() const;
    void Save(const TChecks& AChecks);
    bool ResetToDefault();

private:
    ISettingsDlg& m_rDlg;
};

class TSCtrSearchPgData
{
public:
    struct TValues
    {
        double m_nScanPeriodSec = 0;
        double m_nRequestTOSec = 0;
        int32_t m_nTries = 1;
        int32_t m_nTries2 = 1;
        bool m_fExtendedScan = false;
        bool m_fReassignAddrs = false;
        bool m_fReassignAddr1 = false;
        bool m_fNoScanWhileOpen = false;
    };
    // The two seconds edits' texts.
    struct TTexts
    {
        QString m_sScanPeriod;
        QString m_sRequestTO;
    };

    explicit TSCtrSearchPgData(ISettingsDlg& ADlg) : m_rDlg(ADlg) {}

    TValues Load() const;
    // AValues' seconds are ignored: the milliseconds come from ATexts as typed.
    void Save(const TValues& AValues, const TTexts& ATexts, const QLocale& ALocale);
    bool ResetToDefault();

private:
    ISettingsDlg& m_rDlg;
};
