/*
 * Holds the rules of the external tools editor, without widgets. Show copies the settings into a
 * working list; the selected tool is copied again into m_oCur, and its typed texts wait in
 * m_aTexts with a changed flag per field. An edit thus travels from m_aTexts to m_oCur in
 * TakeControl, to the list in StoreCurrent and to the settings in Apply. Changes end in Notify,
 * which lets the owner redraw.
 */
#include "settings_dialogs/uExtToolsDlgData.h"

#include "app/uAppMsgBox.h"
#include "app/uExtToolRun.h"
#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "foundation/uFileUtils.h"
#include "foundation/Zyb.Application.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace {

QString ExtToolsText(const char* AText)
{
    return QCoreApplication::translate("TfmExternalToolsDlg", AText);
}

// The size test keeps the root: "/" stays as it is, while "/tmp//" becomes "/tmp".
QString ExtToolFolderWithoutSlash(QString APath)
{
    while (APath.size() > 1 && APath.endsWith(QLatin1Char('/')))
        APath.chop(1);
    return APath;
}

} // namespace

void TExtToolsDlgData::Show()
{
    m_aExtTools = FSettings.m_aExtTools;
    m_fModified = false;
    m_nCurSel = m_aExtTools.empty() ? -1 : 0;
    Load();
}

QStringList TExtToolsDlgData::Titles() const
{
    QStringList a;
    for (const TExternalTool& t : m_aExtTools)
        a << t.m_sName;
    return a;
}

QString& TExtToolsDlgData::FieldOf(TExtToolField AField)
{
    switch (AField) {
    case TExtToolField::etfTitle:
        return m_oCur.m_sName;
    case TExtToolField::etfCommand:
        return m_oCur.m_sCommand;
    case TExtToolField::etfArguments:
        return m_oCur.m_sArguments;
    case TExtToolField::etfInitialDir:
        break;
    }
    return m_oCur.m_sInitialDir;
}

// Refills the texts and flags from the selected tool, or from a blank one when the selection is
// -1. Whatever was typed and not yet stored is dropped, so SelectRow and Add call StoreCurrent
// first.
void TExtToolsDlgData::Load()
{
    m_oCur = m_nCurSel >= 0 ? m_aExtTools[size_t(m_nCurSel)] : TExternalTool();
    for (auto f : {TExtToolField::etfTitle, TExtToolField::etfCommand, TExtToolField::etfArguments,
                   TExtToolField::etfInitialDir})
        m_aTexts[Index(f)] = FieldOf(f);
    m_aChanged.fill(false);
    m_fAdminChecked = m_oCur.m_fAdmin;
    m_fCommandToTest = false;
    Notify();
}

// An untouched field is skipped, so m_oCur keeps its value. A typed command also sets the flag
// that makes StoreCurrent test it.
void TExtToolsDlgData::TakeControl(TExtToolField AField)
{
    if (!m_aChanged[Index(AField)])
        return;
    FieldOf(AField) = m_aTexts[Index(AField)];
    m_aChanged[Index(AField)] = false;
    if (AField == TExtToolField::etfCommand)
        m_fCommandToTest = true;
}

void TExtToolsDlgData::TakeControls()
{
    for (auto f : {TExtToolField::etfTitle, TExtToolField::etfCommand, TExtToolField::etfArguments,
                   TExtToolField::etfInitialDir})
        TakeControl(f);
    m_oCur.m_fAdmin = m_fAdminChecked;
}

bool TExtToolsDlgData::Refuse(TExtToolField AField)
{
    if (OnFocusField)
        OnFocusField(AField);
    return false;
}

// The gate before leaving a tool or applying: false means a field was refused and the caller must
// stop. With no selection there is nothing to store, which counts as success. After a refusal
// m_oCur keeps the typed values, so the next call checks them again.
bool TExtToolsDlgData::StoreCurrent()
{
    if (m_nCurSel < 0)
        return true;
    TakeControls();
    if (m_oCur.m_sName.isEmpty()) {
        AppMsgBox(ExtToolsText("The field must be filled in."), TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        return Refuse(TExtToolField::etfTitle);
    }
    // A command is tested once after the user typed it: one left alone may point at a file that
    // has gone since, and stays as it is.
    if (m_fCommandToTest) {
        if (m_oCur.m_sCommand.isEmpty()) {
            AppMsgBox(ExtToolsText("The field must be filled in."), TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
            return Refuse(TExtToolField::etfCommand);
        }
        // The question appears only when the command can't be resolved. OK accepts it and clears
        // the flag below, so it isn't asked again; after Cancel the flag stays set and the next
        // store asks once more.
        if (ResolveExtToolCommand(m_oCur.m_sCommand).isEmpty() &&
            AppMsgBox(ExtToolsText("The command is not a valid executable. Continue anyway?"), TMsgBoxIcon::Warning,
                      TMsgBoxButtons::OkCancel) != TMsgBoxResult::Ok)
            return Refuse(TExtToolField::etfCommand);
        m_fCommandToTest = false;
    }
    TExternalTool& rStored = m_aExtTools[size_t(m_nCurSel)];
    if (!(rStored == m_oCur)) {
        rStored = m_oCur;
        SetModified();
    }
    return true;
}

void TExtToolsDlgData::EditText(TExtToolField AField, const QString& AText)
{
    m_aTexts[Index(AField)] = AText;
    m_aChanged[Index(AField)] = true;
    SetModified();
}

void TExtToolsDlgData::ClickAdmin(bool AChecked)
{
    if (m_nCurSel < 0)
        return;
    m_fAdminChecked = AChecked;
    SetModified();
}

bool TExtToolsDlgData::SelectRow(int ARow)
{
    // The current row or one outside the list, such as -1 from a list being cleared, needs no
    // change and counts as success.
    if (ARow == m_nCurSel || ARow < 0 || ARow >= int(m_aExtTools.size()))
        return true;
    if (!StoreCurrent()) {
        Notify(); // the list's selection returns to the current tool
        return false;
    }
    m_nCurSel = ARow;
    Load();
    return true;
}

bool TExtToolsDlgData::Add()
{
    if (!CanAdd() || !StoreCurrent())
        return false;
    TExternalTool tool;
    tool.m_sName = GenerateExtToolName(m_aExtTools, QString());
    m_aExtTools.push_back(tool);
    m_nCurSel = int(m_aExtTools.size()) - 1;
    // Set directly, not through SetModified, whose Notify would show the new selection with the
    // old tool's texts. Load notifies once both match.
    m_fModified = true;
    Load();
    return true;
}

void TExtToolsDlgData::Delete()
{
    if (m_nCurSel < 0)
        return;
    m_aExtTools.erase(m_aExtTools.begin() + m_nCurSel);
    // The next tool slides into the freed row and becomes current. Deleting row 2 of 3 gives
    // min(2, 1) = 1; deleting the only tool gives min(0, -1) = -1, no selection.
    m_nCurSel = std::min(m_nCurSel, int(m_aExtTools.size()) - 1);
    m_fModified = true;
    Load();
}

void TExtToolsDlgData::MoveBy(int ADelta)
{
    const int nTo = m_nCurSel + ADelta;
    // The selection needs its own test: -1 moved by 1 gives 0, which would pass as a valid row.
    if (m_nCurSel < 0 || nTo < 0 || nTo >= int(m_aExtTools.size()))
        return;
    std::swap(m_aExtTools[size_t(m_nCurSel)], m_aExtTools[size_t(nTo)]);
    m_nCurSel = nTo; // the controls keep what was typed: it is stored at the new place
    SetModified();
}

void TExtToolsDlgData::DoSort()
{
    if (m_aExtTools.empty())
        return;
    const QString sTitle = m_nCurSel >= 0 ? m_aExtTools[size_t(m_nCurSel)].m_sName : QString();
    // The order is by character code, so "Zip" comes before "awk"; tools with equal names keep
    // their order. The selection then follows the tool by its name, and max turns a negative
    // search result into row 0.
    std::stable_sort(m_aExtTools.begin(), m_aExtTools.end(),
                     [](const TExternalTool& a, const TExternalTool& b) { return a.m_sName < b.m_sName; });
    m_nCurSel = std::max(FindExtTool(m_aExtTools, sTitle), 0);
    m_fModified = true;
    Load();
}

void TExtToolsDlgData::Clear()
{
    if (m_aExtTools.empty())
        return;
    m_aExtTools.clear();
    m_nCurSel = -1;
    m_fModified = true;
    Load();
}

void TExtToolsDlgData::ResetAll()
{
    m_aExtTools = GetDefaultExtTools();
    // Keeps the selection inside the new list: row 5 with 3 defaults becomes row 2, and no
    // selection becomes row 0 if there are any defaults.
    const int nCount = int(m_aExtTools.size());
    if (m_nCurSel >= nCount)
        m_nCurSel = nCount - 1;
    else if (m_nCurSel < 0 && nCount > 0)
        m_nCurSel = 0;
    m_fModified = true;
    Load();
}

bool TExtToolsDlgData::Apply()
{
    if (!StoreCurrent())
        return false;
    // The settings are told of a change only when the lists differ, so text typed and then put
    // back causes none.
    if (!SameExtTools(m_aExtTools, FSettings.m_aExtTools)) {
        FSettings.m_aExtTools = m_aExtTools;
        FSettings.SetExtToolsChanged();
    }
    m_fModified = false;
    Notify();
    return true;
}

QString TExtToolsDlgData::CommandDialogStart()
{
    TakeControl(TExtToolField::etfCommand);
    const QString sFound = ResolveExtToolCommand(m_oCur.m_sCommand);
    return sFound.isEmpty() ? ExpandEnvStr(m_oCur.m_sCommand) : sFound;
}

void TExtToolsDlgData::CommandPicked(const QString& AFile)
{
    m_oCur.m_sCommand = AFile;
    m_aTexts[Index(TExtToolField::etfCommand)] = AFile;
    m_aChanged[Index(TExtToolField::etfCommand)] = false;
    // A picked file isn't put through the command test, unlike one that was typed or came from the
    // value editor.
    m_fCommandToTest = false;
    SetModified();
}

QString TExtToolsDlgData::FolderDialogStart()
{
    // Does the work of TakeControl by hand to cut trailing slashes from the stored folder; the
    // text in the edit stays as typed.
    if (m_aChanged[Index(TExtToolField::etfInitialDir)]) {
        m_oCur.m_sInitialDir = ExtToolFolderWithoutSlash(Text(TExtToolField::etfInitialDir));
        m_aChanged[Index(TExtToolField::etfInitialDir)] = false;
    }
    return GetExistingDir(ExpandEnvStr(m_oCur.m_sInitialDir));
}

void TExtToolsDlgData::FolderPicked(const QString& AFolder)
{
    m_oCur.m_sInitialDir = AFolder;
    m_aTexts[Index(TExtToolField::etfInitialDir)] = AFolder;
    m_aChanged[Index(TExtToolField::etfInitialDir)] = false;
    SetModified();
}

// Runs what the fields show now, without storing it in the list or checking the title.
void TExtToolsDlgData::RunProgram()
{
    TakeControls();
    if (!m_oCur.m_sCommand.isEmpty())
        RunExtToolCommand(m_oCur.m_sCommand, m_oCur.m_sArguments, m_oCur.m_sInitialDir, m_oCur.m_fAdmin);
}

QString TExtToolsDlgData::CommandLocation()
{
    TakeControls();
    if (m_oCur.m_sCommand.isEmpty())
        return {};
    const QString sCommand = ExpandExtToolText(m_oCur.m_sCommand);
    // An existing path wins. Otherwise a bare name such as "vim" is looked up as a command, while
    // a missing path with a slash gives an empty result.
    const QFileInfo fi(sCommand);
    if (fi.exists())
        return fi.absoluteFilePath();
    return sCommand.contains(QLatin1Char('/')) ? QString() : ResolveExtToolCommand(sCommand);
}

QString TExtToolsDlgData::FolderLocation()
{
    TakeControls();
    const QString sFolder = ExpandExtToolText(m_oCur.m_sInitialDir);
    return !sFolder.isEmpty() && QFileInfo(sFolder).isDir() ? QFileInfo(sFolder).absoluteFilePath() : QString();
}

QString TExtToolsDlgData::ValueOf(TExtToolField AField)
{
    TakeControl(AField);
    return FieldOf(AField);
}

void TExtToolsDlgData::ValueEdited(TExtToolField AField, const QString& AValue)
{
    FieldOf(AField) = AValue;
    m_aTexts[Index(AField)] = AValue;
    m_aChanged[Index(AField)] = false;
    if (AField == TExtToolField::etfCommand)
        m_fCommandToTest = true;
    SetModified();
}

// Turns a label into a plain name: "A&rguments:" gives "Arguments".
QString TExtToolsDlgData::ValueEditorName(const QString& ALabel)
{
    QString s = ALabel;
    s.remove(QLatin1Char('&'));
    if (s.endsWith(QLatin1Char(':')))
        s.chop(1);
    return s;
}

void TExtToolsDlgData::SetModified()
{
    m_fModified = true;
    Notify();
}

void TExtToolsDlgData::Notify()
{
    if (OnChanged)
        OnChanged();
}
