/*
 * Builds the multi-line variant of the variable editor, with value and preview on the left and the
 * variable list on the right. Edits go to ValueEdited unless the lock counter is raised, and the
 * overrides give the base class access to the text, the selection and the caret. No selection is
 * stored here, as this edit keeps its cursor when the focus leaves. Hiding the list halves the
 * dialog's width after storing it, and showing the list restores the stored width.
 */
#include "task_pages/uInputMemoVarDlg.h"

#include "ui_kit/PropertyGrid.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/Zyb.WinApp.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kMemoMinWidth = 250;
constexpr int kMemoMinHeight = 285;

} // namespace

TfmInputMemoVarDlg::TfmInputMemoVarDlg(QWidget* AParent) : TfmInputVarDlgBase(TInputVarDlgKind::ivdMultiLine, AParent)
{
    setObjectName(QStringLiteral("fmInputMemoVarDlg"));
    setWindowTitle(tr("Input text value (multiline)"));
    setSizeGripEnabled(true);

    panValue = new QWidget(this);
    panValue->setObjectName(QStringLiteral("panValue"));
    edtValue = new QPlainTextEdit(panValue);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    edtValue->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves to the next control, so a tab character cannot be typed into the value.
    edtValue->setTabChangesFocus(true);
    // The lock counter is the sole guard here: text set by code while it is 0 is reported like
    // typing.
    connect(edtValue, &QPlainTextEdit::textChanged, this, [this] {
        if (g_nLockCtrlEvents == 0)
            ValueEdited(edtValue->toPlainText());
    });
    btnClearValue = new QToolButton(panValue);
    btnClearValue->setObjectName(QStringLiteral("btnClearValue"));
    btnClearValue->setFixedSize(22, 22);
    btnClearValue->setIcon(QIcon(QStringLiteral(":/actions/16/rEditClear.png")));
    btnClearValue->setToolTip(tr("Clear input box"));
    connect(btnClearValue, &QToolButton::clicked, this, [this] { ClearValue(); });
    edtPreview = new QPlainTextEdit(panValue);
    edtPreview->setObjectName(QStringLiteral("edtPreview"));
    edtPreview->setReadOnly(true);
    QPalette pal = edtPreview->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    edtPreview->setPalette(pal);

    auto* valueLayout = new QVBoxLayout(panValue);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    valueLayout->setSpacing(4);
    auto* lblValue = new QLabel(tr("&Value:"), panValue);
    lblValue->setBuddy(edtValue);
    valueLayout->addWidget(lblValue);
    // Value and preview have the same stretch, so they share the free height equally.
    valueLayout->addWidget(edtValue, 1);
    auto* clearRow = new QHBoxLayout;
    clearRow->addWidget(new QLabel(tr("Preview:"), panValue));
    clearRow->addStretch(1);
    clearRow->addWidget(btnClearValue);
    valueLayout->addLayout(clearRow);
    valueLayout->addWidget(edtPreview, 1);

    // Adding the search box and the list to this panel's layout makes them its children, so hiding
    // the panel hides both at once.
    panMacros = new QWidget(this);
    panMacros->setObjectName(QStringLiteral("panMacros"));
    auto* macrosLayout = new QVBoxLayout(panMacros);
    macrosLayout->setContentsMargins(0, 0, 0, 4);
    macrosLayout->addWidget(edtSearch);
    macrosLayout->addWidget(m_oGrid1, 1);

    auto* panels = new QHBoxLayout;
    // Both halves have stretch 1, which is why PlaceList can halve the width when one of them
    // goes.
    panels->addWidget(panValue, 1);
    panels->addWidget(panMacros, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnMacros);
    buttons->addStretch(1);
    buttons->addWidget(btnInsert);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panels, 1);
    layout->addLayout(buttons);
    setTabOrder(edtValue, edtSearch);
    setTabOrder(edtSearch, m_oGrid1);

    setMinimumSize(kMemoMinWidth, kMemoMinHeight);
    resize(720, 420);
    InitList();
    // Stored after the resize, so RestoreFullSize has a width to use before the list is first
    // hidden.
    m_nSaveDlgWidth = width();
    edtValue->setFocus();
}

void TfmInputMemoVarDlg::SetValueText(const QString& AText)
{
    edtValue->setPlainText(AText);
}

void TfmInputMemoVarDlg::SetPreviewText(const QString& AText)
{
    edtPreview->setPlainText(AText);
}

void TfmInputMemoVarDlg::GetValueSelection(QString& VText, int& VStart, int& VLength) const
{
    // Cursor positions match indexes in this text, since a line break counts as one character in
    // both: in "ab", break, "cd" the letter c is at 3.
    VText = edtValue->toPlainText();
    const QTextCursor cursor = edtValue->textCursor();
    // The start is the lower end whichever way the user dragged, so the length is never negative;
    // without a selection both ends are the caret and the length is 0.
    VStart = cursor.selectionStart();
    VLength = cursor.selectionEnd() - cursor.selectionStart();
}

void TfmInputMemoVarDlg::SetValueTextAndCaret(const QString& AText, int ACaret)
{
    // Setting the text resets the cursor, so the caret has to be placed afterwards. ACaret must
    // lie within the new text.
    edtValue->setPlainText(AText);
    QTextCursor cursor = edtValue->textCursor();
    cursor.setPosition(ACaret);
    // textCursor returns a copy, so the moved cursor takes effect only once it is handed back.
    edtValue->setTextCursor(cursor);
}

void TfmInputMemoVarDlg::UpdateClearButton()
{
    // The button is disabled for an empty value, not hidden, so the row it stands in keeps its
    // layout.
    btnClearValue->setEnabled(!edtValue->toPlainText().isEmpty());
}

void TfmInputMemoVarDlg::PlaceList(bool AShow)
{
    panMacros->setVisible(AShow);
    if (!AShow) {
        // The width must be stored before the resize, or the halved one would be restored later.
        m_nSaveDlgWidth = width();
        // A width of 720 becomes 360, while 400 would give 200 and is raised to the minimum of
        // 250.
        resize(std::max(width() / 2, kMemoMinWidth), height());
    } else
        RestoreFullSize();
}

void TfmInputMemoVarDlg::RestoreFullSize()
{
    // Only the width returns to its stored value; a height the user changed while the list was
    // hidden is kept.
    resize(std::max(m_nSaveDlgWidth, kMemoMinWidth), height());
}

bool InputMemoVarValue(QWidget* AParent, const QString& AName, QString& VValue, TCtrInfo* ACtrI)
{
    // The dialog is a local, so it and its controls last just until the edit ends; VValue is the
    // way the result gets out.
    TfmInputMemoVarDlg dlg(AParent);
    return ExecInputVarDlg(dlg, AName, VValue, ACtrI);
}
