#pragma once

// "Hot keys" of the settings dialog: every action under its group with its shortcut and whether the
// shortcut is global (the image in the last column switches that), searched as it is typed, and the
// selected action's shortcut assigned or removed below the list. The rows are THotKeyViewData's;
// the page edits the working copy's shortcut table directly. Main thread only.

#include "settings_dialogs/uHotKeyViewData.h"
#include "settings_dialogs/uSettingsPage.h"

#include <QFont>

#include <array>
#include <memory>

class QCheckBox;
class QKeySequenceEdit;
class QPushButton;
class TImageList;
class TListView;
class TToolEdit;

class TfmSHotkeysPg : public TSettingsPage
{
    Q_OBJECT
public:
    TfmSHotkeysPg(ISettingsDlg& ADlg, QWidget* AParent);
    ~TfmSHotkeysPg() override;

    void Init() override;
    // Saving has nothing to do: the page edits the working copy directly.
    void UpdateCtrlData(bool ASave) override;
    void ResetToDefault() override;
    int HelpContext() const override { return 233; }

    THotKeyViewData& ViewData() { return m_oViewData; }
    // Shows row AIndex in the edit controls (-1: none) and selects it.
    void SetEditRow(int AIndex);
    int EditRow() const { return m_nEditRow; }

    TToolEdit* edtSearch = nullptr;
    TListView* lvShortcuts = nullptr;
    QKeySequenceEdit* HotKey1 = nullptr;
    QCheckBox* chkGlobal = nullptr;
    QPushButton* btnAssign = nullptr;
    QPushButton* btnRemove = nullptr;

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    void RefreshList();
    void ListClick(const QPoint& APos);
    void ClearSearch();
    int ActionImage(TMyActionKind AKind);
    uint16_t EditedShortCut() const;

    THotKeyViewData m_oViewData;
    std::unique_ptr<TImageList> m_pGlyphs;
    std::unique_ptr<TImageList> m_pImages;
    std::array<int, MyActionKindCount> m_aImagesMap{}; // image position + 1; 0 not added yet
    TMyActionHdbk* m_pHdbk = nullptr;
    QFont m_oGroupFont;
    int m_nEditRow = -1;
    bool m_fTabInit = false;
};
