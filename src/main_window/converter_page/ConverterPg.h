#pragma once

// The document tab of one converter: its name and description, a grouped information list whose rows
// carry small buttons (update firmware, change properties, connect or disconnect, rescan controllers),
// and its information lines. The page holds a converter handle of its own only after "Connect" or
// when it opens on a port whose converter thread is already open; it never opens a converter by
// itself. Main thread only.

#include "main_window/converter_page/uConverterPgRows.h"
#include "main_window/uDevPageLinks.h"
#include "main_window/uDocPage.h"

#include <array>
#include <functional>

class QGroupBox;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TCvtAppCmd;
class TCvtHandle;
class TCvtInfo;
class TSimpleNotifier;
class TValidateMaskEdit;

class TfmConverterPg : public TDocPage, public ICvtPageLink
{
    Q_OBJECT
public:
    explicit TfmConverterPg(IPageHost& AHost = DetachedPageHost(), QWidget* AParent = nullptr);
    ~TfmConverterPg() override;

    // IDocTab
    void Init(TDocTabParam AParam) override;
    QString GetTabName() override;
    void Save() override;
    void OnTabOpen(bool AAuto) override;
    void OnTabClose(bool ASave, bool AAuto) override;
    void OnAppSettingsChange() override;

    // ICvtPageLink
    TCvtInfo* LinkCvtInfo() const override { return m_pCvtI; }
    TCvtHandle* LinkCvtHandle() const override { return m_oCvtH; }
    void DoCvtDisconnect() override;

    TCvtInfo* CvtInfo() const { return m_pCvtI; }
    TCvtHandle* CvtHandle() const { return m_oCvtH; }

    void DoCvtConnect();
    void DoUpdateFirmware();
    void SetFirmware(const QString& APath);
    void ShowConverterDlg();
    // Runs the row's action (its button, a double click or Space).
    void RunRowAction(TCvtPgRow ARow);
    // The button a click at APos (viewport co-ordinates) hits, or rowModel with false.
    bool RowButtonAt(const QPoint& APos, TCvtPgRow& VRow) const;
    QString RowValue(TCvtPgRow ARow) const;
    bool RowHidden(TCvtPgRow ARow) const;
    QTreeWidgetItem* RowItem(TCvtPgRow ARow) const { return m_aRows[std::size_t(ARow)]; }

    TValidateMaskEdit* edtName = nullptr;
    QPlainTextEdit* edtDescription = nullptr;
    QTreeWidget* lvCvtInfo = nullptr;
    QGroupBox* grCvtLines = nullptr;
    QPlainTextEdit* mmCvtLines = nullptr;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateControls();
    void UpdateNameAndDescriptionCtrlData(bool ASave);
    void InitCvtInfo();
    void UpdateCvtInfoSize();
    void UpdateCvtInfo();
    void UpdateInfoLines();
    void UpdateConnectStatusLabel();
    void UpdateFonts();
    void CvtOpen();
    void CvtOpenDone(TCvtAppCmd* ACmd);
    void DropOpenCmd();
    void CvtH_OnMessage(TCvtHandle* ASender, uint32_t AMsgs);
    void CvtInfoChange(TSimpleNotifier* ASender);
    void StoreDescription();
    void ReleaseCvtHandle();
    bool HandleConnected() const;

    TCvtInfo* m_pCvtI = nullptr;
    TCvtHandle* m_oCvtH = nullptr;
    TCvtAppCmd* m_pOpenCmd = nullptr; // the pending connect, one reference held
    std::array<QTreeWidgetItem*, kCvtPgRowCount> m_aRows{};
    bool m_fNotifyAdded = false;
};
