#pragma once

// The rules of the "External Tools" dialog as plain code: a working copy of the settings' tool list,
// the current tool's fields, the texts and check box the dialog shows, and every operation on them.
// The widget hands over what the user typed or clicked and shows what this class holds after each
// change (OnChanged). Messages go through the application's message box. Main thread only.

#include "foundation/uGuiTypes.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class TAppSettings;

enum class TExtToolField : uint8_t
{
    etfTitle,
    etfCommand,
    etfArguments,
    etfInitialDir
};

class TExtToolsDlgData
{
public:
    static constexpr int kMaxExtTools = 8;

    explicit TExtToolsDlgData(TAppSettings& ASettings) : FSettings(ASettings) {}

    // Takes the working copy from the settings; the first tool (or none) becomes current.
    void Show();

    const TExternalTools& Tools() const { return m_aExtTools; }
    QStringList Titles() const;
    int CurSel() const { return m_nCurSel; }
    bool Modified() const { return m_fModified; }

    // What the controls show.
    const QString& Text(TExtToolField AField) const { return m_aTexts[Index(AField)]; }
    bool AdminChecked() const { return m_fAdminChecked; }
    bool FieldsEnabled() const { return m_nCurSel >= 0; }
    bool CanAdd() const { return int(m_aExtTools.size()) < kMaxExtTools; }
    bool CanDelete() const { return !m_aExtTools.empty(); }
    bool CanMoveUp() const { return m_nCurSel > 0; }
    bool CanMoveDown() const { return m_nCurSel >= 0 && m_nCurSel < int(m_aExtTools.size()) - 1; }

    // The user typed into an edit or clicked the check box.
    void EditText(TExtToolField AField, const QString& AText);
    void ClickAdmin(bool AChecked);

    // Stores the current tool and makes ARow current; false (nothing changes) when storing failed.
    bool SelectRow(int ARow);
    bool Add();
    void Delete();
    void MoveUp() { MoveBy(-1); }
    void MoveDown() { MoveBy(1); }
    void DoSort();
    void Clear();
    void ResetAll();
    // Stores the current tool and hands a changed list to the settings; false when storing failed.
    bool Apply();

    // Where the command's file dialog starts, and the file the user picked.
    QString CommandDialogStart();
    void CommandPicked(const QString& AFile);
    // Where the folder chooser starts, and the folder the user picked.
    QString FolderDialogStart();
    void FolderPicked(const QString& AFolder);
    // "Run the program": raises EOSError when the program cannot start.
    void RunProgram();
    // The file or folder to show in the file manager; empty when it does not exist.
    QString CommandLocation();
    QString FolderLocation();
    // The value editor's start value (typing taken first), and its result.
    QString ValueOf(TExtToolField AField);
    void ValueEdited(TExtToolField AField, const QString& AValue);
    // A label caption without its accelerator "&" and final ":", as the value editor's name.
    static QString ValueEditorName(const QString& ALabel);

    // After every change of the list, the current tool, the texts or the buttons.
    std::function<void()> OnChanged;
    // A field whose value was refused.
    std::function<void(TExtToolField)> OnFocusField;

private:
    static constexpr size_t Index(TExtToolField AField) { return size_t(AField); }
    QString& FieldOf(TExtToolField AField);
    void Load();
    void TakeControls();
    void TakeControl(TExtToolField AField);
    bool StoreCurrent();
    bool Refuse(TExtToolField AField);
    void MoveBy(int ADelta);
    void SetModified();
    void Notify();

    TAppSettings& FSettings;
    TExternalTools m_aExtTools;
    int m_nCurSel = -1;
    TExternalTool m_oCur; // the current tool's fields as last taken from or given to the controls
    std::array<QString, 4> m_aTexts;
    std::array<bool, 4> m_aChanged{};
    bool m_fAdminChecked = false;
    bool m_fCommandToTest = false; // a command the user typed, not yet found valid
    bool m_fModified = false;
};
