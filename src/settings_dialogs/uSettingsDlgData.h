#pragma once

// The rules of the settings dialog as plain code: the working copy of the settings that every page
// edits, the pages made on first selection, the page in view, the modified state that enables Apply,
// Apply itself, the resets of one page or of all, and the export and import of the working copy as a
// settings file. The widget (uSettingsDlg.h) makes the pages and shows what this class decides through
// the hooks. Questions and file choosers go through the application's message box and path dialog
// (answerable in tests). Main thread only.

#include "settings_dialogs/uSettingsApply.h"
#include "settings_dialogs/uSettingsTab.h"

#include <array>
#include <functional>
#include <memory>

class QWidget;

class TSettingsDlgData : public ISettingsDlg
{
public:
    struct THooks
    {
        // Makes the page (owned by the caller, alive while this object is); null when there is none yet.
        std::function<ISettingsTab*(TSettingPageId AId)> m_fnCreatePage;
        // APrev goes out of view, ANew comes into view (either may be spUndef).
        std::function<void(TSettingPageId APrev, TSettingPageId ANew)> m_fnShowPage;
        // The tree's selection is to show this page's node (the tree does not come back into SelectPage).
        std::function<void(TSettingPageId AId)> m_fnSelectNode;
        // The focus goes into the page in view.
        std::function<void()> m_fnFocusPage;
        // The modified state (the Apply button) changed.
        std::function<void(bool AModified)> m_fnModifiedChanged;
        // The restart question of a new interface language (default: the application's).
        std::function<void()> m_fnApplyLanguage;
        // The parent of questions and file choosers.
        QWidget* m_pDialogParent = nullptr;
    };

    // ALive: the settings the dialog applies to. The working copy starts at the defaults (portable or not).
    TSettingsDlgData(TAppSettings& ALive, bool APortable);
    ~TSettingsDlgData();
    TSettingsDlgData(const TSettingsDlgData&) = delete;
    TSettingsDlgData& operator=(const TSettingsDlgData&) = delete;

    THooks& Hooks() { return m_rHooks; }
    TSettingsApplyEnv& ApplyEnv() { return m_rApplyEnv; }
    // Where Show reads whether the autostart entry exists (default: the program's entry).
    std::function<bool()> OnReadAutorun;

    // The first page shown (spGeneral unless the caller asks for another) and the advanced property
    // selected with it (0: none).
    TSettingPageId ActivePageId() const { return FActivePageId; }
    void SetActivePageId(TSettingPageId AId) { FActivePageId = AId; }
    uint8_t AdvPropId() const { return FAdvPropId; }
    void SetAdvPropId(uint8_t AId) { FAdvPropId = AId; }

    // The dialog is being shown: the working copy is filled from the live settings, the autostart
    // state read, and the first page selected (its first control focused, the advanced
    // property selected).
    void Show();

    TSettingPageId CurrPageId() const { return m_nCurrPageId; }
    ISettingsTab* Page(TSettingPageId AId) const;
    ISettingsTab* CurrPage() const { return Page(m_nCurrPageId); }
    bool Modified() const { return m_fModified; }

    // ISettingsDlg
    TAppSettings& WorkSet() override { return *m_oSet; }
    bool Autorun() const override { return m_fAutorun; }
    void SetAutorun(bool AValue) override { m_fAutorun = AValue; }
    void SetModifiedFlag(bool AValue) override;
    void ParamChange() override;
    bool SelectPage(TSettingPageId AId, bool AQuery) override;
    bool SelectAdvancedPage(uint8_t AId, bool AQuery) override;
    bool CanConfirm(TConfirmFlag AFlag) const override;
    bool Confirm(const QString& AText, TConfirmFlag AFlag) override;

    // The tree's selection moved to AId by the user.
    void TreeSelected(TSettingPageId AId);
    // Every page made so far, in page order: controls into the copy (ASave) or from it.
    void DoUpdateCtrlData(bool ASave);
    // The working copy into the live settings (OK, Apply); false when the page in view refuses its
    // input. A failure of a step is raised after the live settings' bracket is closed.
    bool DoApply();
    // The pages made so far (all) or the page in view back to their defaults in the working copy;
    // AAsk: "Really?" first. False when not confirmed, or (one page) when no page is in view.
    bool DoResetDefault(bool AAsk);
    bool DoResetPageDefault(bool AAsk);
    // Export: the working copy into a file the user names (".json" added to a name without an
    // extension); false when cancelled. Raises EFCreateError when the file cannot be written.
    bool DoSettingsExport();
    // Import: a file the user chooses read over the working copy (values the file lacks keep theirs),
    // the pages' controls loaded again; Apply stays as it was. What could not be read is told.
    void DoSettingsImport();
    void ImportSettingsFile(const QString& AFileName);

private:
    ISettingsTab* PreparePage(TSettingPageId AId);
    void SyncTreeSelection();

    TAppSettings& m_rLive;
    std::unique_ptr<TAppSettings> m_oSet;
    std::array<ISettingsTab*, SettingPageCount + 1> m_aPages{};
    TSettingPageId m_nCurrPageId = TSettingPageId::spUndef;
    TSettingPageId FActivePageId = TSettingPageId::spGeneral;
    uint8_t FAdvPropId = 0;
    bool m_fModified = false;
    bool m_fAutorun = false;
    THooks m_rHooks;
    TSettingsApplyEnv m_rApplyEnv;
};
