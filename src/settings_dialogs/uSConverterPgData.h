#pragma once

// The rules of the settings dialog's "Converter" page and its "Search" page as plain code: the
// converter's connection options (a request time-out of -1, none, kept as it is), the search
// options, and the list of TCP ports on which converters are accepted, which the page edits in the
// working copy directly (add, apply a port, delete with the deletion question, check or uncheck all,
// sort). Main thread only.

#include <QString>

#include <cstdint>

class ISettingsDlg;
class QLocale;

class TSConverterPgData
{
public:
    struct TValues
    {
        bool m_fRestoreConnect = false;
        bool m_fUpdateFW = false;
        // As the edit shows it: -1 for none, else seconds.
        double m_nRequestTOSec = 0;
        int32_t m_nRequestTries = 1;
    };

    explicit TSConverterPgData(ISettingsDlg& ADlg) : m_rDlg(ADlg) {}

    TValues Load() const;
    // ARequestTOText: the time-out edit's text; a negative value stores -1.
    void Save(bool ARestoreConnect, bool AUpdateFW, const QString& ARequestTOText, const QLocale& ALocale,
              int32_t ARequestTries);
    bool ResetToDefault();

private:
    ISettingsDlg& m_rDlg;
};

class TSCvtSearchPgData
{
public:
    struct TChecks
    {
        bool m_fEnabled = false;
        bool m_fFindCom = false;
        bool m_fFindIP = false;
        bool m_fForwardPorts = false;
    };

    explicit TSCvtSearchPgData(ISettingsDlg& ADlg) : m_rDlg(ADlg) {}

    TChecks LoadChecks() const;
    void Save(const TChecks& AChecks);
    bool ResetToDefault();

    // The listen list: rows in stored order.
    int Count() const;
    QString RowText(int ARow) const;
    bool RowActive(int ARow) const;
    uint16_t RowPort(int ARow) const;
    void SetRowActive(int ARow, bool AActive);
    // A new active item with the port (duplicates allowed); its row.
    int Add(uint16_t APort);
    // The selected row takes the port; false when it had it already.
    bool ApplyPort(int ARow, uint16_t APort);
    // Deletes the row unless the operator refuses the question (not asked when ASkipQuestion or when
    // deletions are not confirmed). The row to select afterwards (-1: none left), or kNotDeleted.
    static constexpr int kNotDeleted = -2;
    int Delete(int ARow, bool ASkipQuestion);
    // Every item active or not; false when none changed.
    bool SetCheckAll(bool AActive);
    // By port, ascending; false with fewer than two items.
    bool Sort();

private:
    ISettingsDlg& m_rDlg;
};
