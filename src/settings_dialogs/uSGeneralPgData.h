#pragma once

// The rules of the settings dialog's "General" page as plain code: the desktop reader's port list
// (built from the readers found and the smart-card readers, by the live settings' search bits), the
// port taken from a chosen item or a typed name, the page's values into and out of the working copy,
// its reset, the debug log's caption, and the refill of the port list when the known readers change.
// Main thread only.

#include "foundation/uAppSettingsFields.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class ISettingsDlg;
class TApp;
class TDbDoc;
class TSimpleNotifier;

class TSGeneralPgData
{
public:
    struct TPortItem
    {
        QString m_sText;
        TPortType m_nType = TPortType::ptComPort;
    };
    // The page's check boxes that Save writes into the working copy.
    struct TChecks
    {
        bool m_fFindUsb = false;
        bool m_fFindCcid = false;
        bool m_fZI100Mod = false;
        bool m_fUpdAutoCheck = false;
        bool m_fUpdBeta = false;
    };

    // AApp, ADoc: whose changes of the known readers refill the list (either may be null).
    TSGeneralPgData(ISettingsDlg& ADlg, TApp* AApp, TDbDoc* ADoc);
    ~TSGeneralPgData();
    TSGeneralPgData(const TSGeneralPgData&) = delete;
    TSGeneralPgData& operator=(const TSGeneralPgData&) = delete;

    // The first item of the port list (a user text).
    static QString AutoCaption();
    // "<Auto>" first, then (ALiveScan holding USB) the present reader records as "port | model s/n:N
    // FW:x", then (holding CCID) the smart-card readers.
    static std::vector<TPortItem> MakePortItems(TReaderTypes ALiveScan, const std::vector<TRdInfo>& AReaders,
                                                const QStringList& ACcidReaders);
    static QString ReaderItemText(const TRdInfo& AReader);
    // The port an item's or a typed text names: "<auto>" for the "<Auto>" item, else the text before
    // the first "|" without the blank before it.
    static QString ExtractUsbReaderPort(const QString& AText);
    // The debug log's check box caption with the file's real path in brackets (none for an empty or
    // over-long path): the folder as the file manager shows it, not an environment reference.
    static QString DebugLogCaption(const QString& ACaption, const QString& ALogPath);

    // The port list for the live settings and the current readers; clears the "list changed" mark.
    std::vector<TPortItem> PortItems();
    // Whether the port list must be filled again before it drops down.
    bool NeedsRefill() const { return !m_fInitRdCombo; }
    // The known readers changed: the list is refilled now when it is dropped down, else when it next drops.
    std::function<bool()> IsDroppedDown;
    std::function<void()> OnRefill;

    // The item of AItems that shows the stored port: 0 for "<auto>", the item with exactly that text,
    // else -1 (the name is shown as typed text).
    int StoredPortIndex(const std::vector<TPortItem>& AItems) const;
    // The operator chose item AIndex of AItems, or typed AText.
    void PortChosen(const std::vector<TPortItem>& AItems, int AIndex);
    void PortTyped(const QString& AText);
    void AutorunClicked(bool AChecked);
    void DebugLogClicked(bool AChecked);

    TChecks LoadChecks() const;
    void Save(const TChecks& AChecks);
    // Back to the defaults; false (nothing marked) when the page held them already.
    bool ResetToDefault();

private:
    void ReadersChanged();
    void OnAppChange(TSimpleNotifier* ASender);
    void OnDocChange(TSimpleNotifier* ASender);

    ISettingsDlg& m_rDlg;
    TApp* m_pApp;
    TDbDoc* m_pDoc;
    bool m_fInitRdCombo = false;
};
