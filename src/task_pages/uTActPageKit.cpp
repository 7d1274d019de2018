/*
 * Gives the action pages their common handling of field buttons, variable editors and edited
 * texts. The modified flag of an edit or memo tells the user's typing from loaded text: the Load
 * functions clear it, and the Take functions copy the text only when it is set, then clear it. The
 * editors take the typed text first, work on a copy and write back on OK. Change signals end in
 * Changed, which needs a sheet and no lock.
 */
#include "task_pages/uTActPageKit.h"

#include "app/uAppMsgBox.h"
#include "foundation/uDesktopOpen.h"
#include "main_window/uMainActions.h"
#include "task_pages/uInputEditVarDlg.h"
#include "task_pages/uInputMemoVarDlg.h"
#include "task_pages/uTActMsgPgData.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uKitForms.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <array>

namespace {

// The names of the pictures in the main window's icon table, by TActPageGlyph.
constexpr std::array<const char*, 5> c_aGlyphNames{"rPlayerPlay", "rPlayerStop", "rOpen", "rExplorer", "rEditChange"};

} // namespace

// The glyph's number is the index into c_aGlyphNames, so the enum and the names must keep the same
// order.
QIcon ActPageIcon(TActPageGlyph AGlyph)
{
    return TMainActions::NamedIcon(QLatin1String(c_aGlyphNames[size_t(AGlyph)]), 16);
}

TTaskPageFrame::TTaskPageFrame(QWidget* AParent, int AHelpContext)
    : QWidget(AParent), m_pGlyphs(std::make_unique<TSIImageList>(QSize(16, 16)))
{
    // Added in enum order, so that a glyph's number is also its index in the list, as
    // AddGlyphButton expects.
    for (size_t i = 0; i < c_aGlyphNames.size(); ++i)
        m_pGlyphs->Add(ActPageIcon(TActPageGlyph(i)).pixmap(16, 16));
    SetHelpContext(this, AHelpContext);
}

// Defined here because the header only declares TImageList, and the unique_ptr needs the whole
// type to delete it.
TTaskPageFrame::~TTaskPageFrame() = default;

void TTaskPageFrame::Changed()
{
    if (g_nLockCtrlEvents == 0 && m_iSheet != nullptr)
        m_iSheet->SetModified(true);
}

TEditToolButton* TTaskPageFrame::AddGlyphButton(TCustomToolEdit* AEdit, TActPageGlyph AGlyph, const QString& AHint,
                                                std::function<void()> AOnClick)
{
    AEdit->SetImages(m_pGlyphs.get());
    TEditToolButton* pButton = AEdit->Buttons().Add();
    pButton->SetImageIndex(int(AGlyph));
    pButton->SetHint(AHint);
    pButton->OnClick = [AOnClick = std::move(AOnClick)](QObject*) { AOnClick(); };
    pButton->SetVisible(true);
    return pButton;
}

bool TTaskPageFrame::EditVarValue(bool AMultiLine, const QString& ALabel, QString& VValue)
{
    QWidget* pParent = m_iSheet != nullptr ? m_iSheet->GetSheetForm() : window();
    TCtrInfo* pCtr = m_iSheet != nullptr ? m_iSheet->GetCtrInfo() : nullptr;
    const QString sTitle = VarEditorTitle(ALabel);
    return AMultiLine ? InputMemoVarValue(pParent, sTitle, VValue, pCtr) : InputEditVarValue(pParent, sTitle, VValue, pCtr);
}

void TTaskPageFrame::EditLineValue(QLineEdit* AEdit, const QString& ALabel, QString& VValue)
{
    TakeEditText(AEdit, VValue);
    // Edited as a copy, so that Cancel keeps VValue with what the user had typed.
    QString sValue = VValue;
    if (!EditVarValue(false, ALabel, sValue))
        return;
    VValue = sValue;
    // Outside the lock, so a differing text reaches Changed. setText clears the modified flag,
    // which is why VValue is set directly above.
    AEdit->setText(sValue);
}

void TTaskPageFrame::EditMemoValue(QPlainTextEdit* AMemo, const QString& ALabel, QString& VValue, bool AOnlyNew)
{
    TakeMemoText(AMemo, VValue);
    QString sValue = VValue;
    if (!EditVarValue(true, ALabel, sValue) || (AOnlyNew && sValue == VValue))
        return;
    VValue = sValue;
    AMemo->setPlainText(sValue);
    AMemo->document()->setModified(false);
}

void TTaskPageFrame::RefuseEmpty(TTaskPropertyObj AObj, QWidget* AEdit)
{
    if (m_iSheet != nullptr)
        m_iSheet->SelectPage(this, AObj);
    // The page is selected before the message, so that the field it speaks of is in view, and the
    // focus is set once the message is done.
    AppMsgBox(QCoreApplication::translate("TTaskPageFrame", "The field must be filled in."), TMsgBoxIcon::Error,
              TMsgBoxButtons::Ok);
    AEdit->setFocus();
}

void TTaskPageFrame::ShowInExplorer(const QString& AItem)
{
    if (AItem.isEmpty())
        return;
    ShowInFileManager(AItem);
}

void TTaskPageFrame::Reporting(const std::function<void()>& AWork)
{
    // Qt doesn't support exceptions that leave a slot, so they must end here, whatever their type.
    try {
        AWork();
    } catch (...) {
        ShowAppException(std::current_exception());
    }
}

void TakeEditText(QLineEdit* AEdit, QString& VValue)
{
    if (!AEdit->isModified())
        return;
    VValue = AEdit->text();
    AEdit->setModified(false);
}

void TakeMemoText(QPlainTextEdit* AMemo, QString& VValue)
{
    // An untouched value stays exactly as stored: a memo would give "\r\n" back as "\n".
    if (!AMemo->document()->isModified())
        return;
    VValue = AMemo->toPlainText();
    AMemo->document()->setModified(false);
}

// Sends textChanged when the text differs, so a caller that fills the page must hold the lock.
void LoadEditText(QLineEdit* AEdit, const QString& AText)
{
    AEdit->setText(AText);
    AEdit->setModified(false);
}

void LoadMemoText(QPlainTextEdit* AMemo, const QString& AText)
{
    AMemo->setPlainText(AText);
    AMemo->document()->setModified(false);
}
