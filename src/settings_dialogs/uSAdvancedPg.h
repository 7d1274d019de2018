#pragma once

// "Advanced": the settings page of the less common settings, a property tree read from the handbook
// "rProperties" and edited in place. The rules live in TSAdvancedData (uSAdvancedData.h); this frame
// holds the grid, its five in-place editors, the search box and the context menu. Main thread only.

#include "settings_dialogs/uSAdvancedData.h"
#include "settings_dialogs/uSettingsPage.h"

#include <map>
#include <memory>

class QAction;
class QActionGroup;
class QComboBox;
class QLineEdit;
class QMenu;
class QSpinBox;
class TImageList;
class TPropertyGrid;
class TPropertyItem;
class TSimpleNotifier;
class TSpinEditDouble;
class TToolEdit;

class TfmSAdvancedPg : public TSettingsPage, public ISettingsPropertyPage
{
    Q_OBJECT
public:
    static constexpr int kHelpContext = 236;

    // Over this machine's screens, cameras and list separator (MachineEnvironment()).
    TfmSAdvancedPg(ISettingsDlg& ADlg, QWidget* AParent);
    // AEnv: the screens, cameras and list separator the page shows.
    TfmSAdvancedPg(ISettingsDlg& ADlg, QWidget* AParent, TAdvEnvironment AEnv);
    ~TfmSAdvancedPg() override;

    // What the program's page shows of this machine: its screens, the known cameras, the locale.
    static TAdvEnvironment MachineEnvironment();

    // ISettingsTab
    void Init() override;
    void UpdateCtrlData(bool ASave) override;
    void ResetToDefault() override;
    bool ValidatePage() override { return true; }
    int HelpContext() const override { return kHelpContext; }
    // ISettingsPropertyPage: shows and selects the row of AId (null when no row carries it).
    void SelectProperty(uint8_t AId, bool AExpand) override;
    TPropertyItem* FindProperty(int AId) const;

    TSAdvancedData& Data() { return m_oData; }
    TPropertyGrid* Grid() const { return m_oGrid1; }
    int EditPropId() const { return m_nEditPropId; }
    // The menu as it is for the current row (built as it opens).
    void PrepareMenu();
    void ResetProperty(int AId);

    TToolEdit* edtSearch = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    TSpinEditDouble* SpinEditDouble1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* miOpenLog = nullptr;
    QAction* miExploreLog = nullptr;
    QAction* miCopyLogPath = nullptr;
    QAction* miClearLog = nullptr;
    QAction* miDeleteLog = nullptr;
    QAction* miPhoto = nullptr;
    QAction* miRefreshWebCams = nullptr;
    QAction* miCheckAll = nullptr;
    QAction* miUncheckAll = nullptr;
    QAction* miSep1 = nullptr;
    QAction* miReset = nullptr;
    QAction* miSep2 = nullptr;
    QAction* miExpandAll = nullptr;
    QAction* miCollapseAll = nullptr;
    QAction* miByCategory = nullptr;
    QAction* miByName = nullptr;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    // The name column at least as wide as the names listed (the dialog's smallest width leaves the
    // values their room).
    void FitNameColumn();
    void CreateControls();
    void CreateMenu();
    void InitPropertyList();
    void AddProperties(TPropertyItem& AParent, const std::vector<TAdvPropNode>& ANodes,
                       const std::vector<uint16_t>& ACollapsed);
    std::vector<uint16_t> GetCollapsed() const;
    void ScrollToProperty(int AId);
    void StartEdit(TPropertyItem* AItem);
    void StopEdit(bool ASave);
    void UpdateEditValue(bool ASave);
    QWidget* EditorOf(int AId) const;
    void EditorKey(QKeyEvent* AEvent);
    void RepaintProperty(int AId);
    void Changed();
    void SearchEdited(const QString& AText);
    void ClearSearch();
    void UpdateSearchRightButton();
    void SetArrangement(int AArrange);
    void SetAllComponents(bool AOn);
    void DeleteLogFile();
    void DoWebcamPhotoDlg();
    void RefreshWebCams();
    void UpdateWebCamAutoValues();
    void AppChanged(TSimpleNotifier* ASender);
    void ReadAppWebCams();
    static int IdOf(const TPropertyItem* AItem);

    TSAdvancedData m_oData;
    std::unique_ptr<TImageList> m_pGlyphs;
    TPropertyGrid* m_oGrid1 = nullptr;
    int m_nEditPropId = 0;
    TPropertyItem* m_pEditProp = nullptr;
    std::map<int, QString> m_oPropHintMap;
    bool m_fInit = false;
    bool m_fWidthSet = false;
};
