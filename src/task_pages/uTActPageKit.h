#pragma once

// What the pages of the task dialog's action kinds share as widgets: the frame that keeps the sheet
// and tells it of the user's changes, the pictures of their field buttons (from the main window's
// icon table), taking an edit's text only when the user changed it, the variable editors opened for a
// field, the refusal of an empty field, and "Show in the file manager". Main thread only.

#include "task_pages/uTaskPropertyPage.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class TCustomToolEdit;
class TEditToolButton;
class TImageList;

// The pictures of the field buttons.
enum class TActPageGlyph : uint8_t
{
    Play,
    Stop,
    Open,
    Explorer,
    EditValue
};
QIcon ActPageIcon(TActPageGlyph AGlyph);

class TTaskPageFrame : public QWidget, public ITaskPropertyPage
{
    Q_OBJECT
public:
    ~TTaskPageFrame() override;

protected:
    // AHelpContext: the page's help topic.
    TTaskPageFrame(QWidget* AParent, int AHelpContext);

    // The user changed a control: the sheet is told, unless code fills the controls.
    void Changed();
    // A visible button of the edit with a picture, a hint and what a click does.
    TEditToolButton* AddGlyphButton(TCustomToolEdit* AEdit, TActPageGlyph AGlyph, const QString& AHint,
                                    std::function<void()> AOnClick);
    // Keeps the sheet; the action of AObj when it is a TAction, else null.
    template <class TAction> TAction* InitAction(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj)
    {
        m_iSheet = ASheet;
        auto* const* ppAction = std::get_if<TTaskAction*>(&AObj);
        return ppAction != nullptr ? dynamic_cast<TAction*>(*ppAction) : nullptr;
    }
    // Opens the one-line or multi-line variable editor titled by the field's label, with the sheet's
    // controller; true with the new value on OK.
    bool EditVarValue(bool AMultiLine, const QString& ALabel, QString& VValue);
    // The variable editor of an edit's or a memo's field: the user's text goes into VValue first; on
    // OK the new value becomes VValue and the control's text (with AOnlyNew, only a value that differs).
    void EditLineValue(QLineEdit* AEdit, const QString& ALabel, QString& VValue);
    void EditMemoValue(QPlainTextEdit* AMemo, const QString& ALabel, QString& VValue, bool AOnlyNew);
    // The refusal of an empty field: the page shown, "The field must be filled in.", the focus to AEdit.
    void RefuseEmpty(TTaskPropertyObj AObj, QWidget* AEdit);
    // Shows AItem in the file manager (nothing for an empty item); a failure is told in a message.
    static void ShowInExplorer(const QString& AItem);
    // Runs AWork; what it raises is told in a message.
    static void Reporting(const std::function<void()>& AWork);

    ITaskPropertySheet* m_iSheet = nullptr;

private:
    std::unique_ptr<TImageList> m_pGlyphs;
};

// The text of an edit or memo goes into VValue when the user changed it since it was last loaded; its
// modified flag is then cleared.
void TakeEditText(QLineEdit* AEdit, QString& VValue);
void TakeMemoText(QPlainTextEdit* AMemo, QString& VValue);
// Shows AText in the edit or memo as loaded (not changed by the user).
void LoadEditText(QLineEdit* AEdit, const QString& AText);
void LoadMemoText(QPlainTextEdit* AMemo, const QString& AText);
