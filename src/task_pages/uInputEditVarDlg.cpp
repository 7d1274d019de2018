/*
 * Builds the one-line variant of the variable editor on top of a base class that supplies the
 * search box, the variable list and the buttons. User typing goes from the value's edit to
 * ValueEdited, while the overrides let the base read the selection, replace the text and place the
 * caret. Because the edit loses its selection with the focus, an event filter stores it first, and
 * it is used until the caret moves. Hiding the list stores the dialog's height, and showing it
 * again restores that height.
 */
#include "task_pages/uInputEditVarDlg.h"

#include "ui_kit/PropertyGrid.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/Zyb.WinApp.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kEditListHiddenHeight = 160;
constexpr int kEditMinWidth = 300;
constexpr int kEditMinHeight = 285;

// The value's edit: the dialog gives it the focus as the first control, which would select the whole
// value, so that the first "Insert" would wipe it; the caret goes to the end instead.
class TValueEdit : public TToolEdit
{
public:
    using TToolEdit::TToolEdit;

protected:
    void focusInEvent(QFocusEvent* AEvent) override
    {
        // The base handler must run first, since it may make the selection that is undone below.
        TToolEdit::focusInEvent(AEvent);
        // Done once: later focus changes keep the edit's normal behaviour, so tabbing back can
        // still select the text.
        if (m_fFirstFocus) {
            m_fFirstFocus = false;
            deselect();
            setCursorPosition(int(text().size()));
        }
    }

private:
    bool m_fFirstFocus = true;
};

} // namespace

TfmInputEditVarDlg::TfmInputEditVarDlg(QWidget* AParent) : TfmInputVarDlgBase(TInputVarDlgKind::ivdOneLine, AParent)
{
    setObjectName(QStringLiteral("fmInputEditVarDlg"));
    setWindowTitle(tr("Input text value"));
    setSizeGripEnabled(true);
    edtValue = new TValueEdit(this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    edtValue->SetImages(m_pGlyphs.get());
    TEditToolButton* clear = edtValue->Buttons().Add();
    clear->SetImageIndex(1);
    clear->SetHint(tr("Clear input box"));
    clear->OnClick = [this](QObject*) { ClearValue(); };
    edtValue->installEventFilter(this);
    // A caret move without the focus comes from code, such as a new text being set, and makes the
    // stored positions stale; GetValueSelection then reads the edit itself.
    connect(edtValue, &QLineEdit::cursorPositionChanged, this, [this] {
        if (!edtValue->hasFocus())
            m_fSelKept = false;
    });
    // Two conditions keep changes made by code from counting as typing: the lock counter, and the
    // modified flag, which setText clears before this signal arrives.
    connect(edtValue, &QLineEdit::textChanged, this, [this](const QString& AText) {
        if (g_nLockCtrlEvents == 0 && edtValue->isModified())
            ValueEdited(AText);
    });
    edtPreview = new QLineEdit(this);
    edtPreview->setObjectName(QStringLiteral("edtPreview"));
    edtPreview->setReadOnly(true);
    // The preview stays out of the Tab order but can be clicked, so its text can be selected and
    // copied.
    edtPreview->setFocusPolicy(Qt::ClickFocus);
    edtPreview->setBackgroundRole(QPalette::Button);
    QPalette pal = edtPreview->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    edtPreview->setPalette(pal);

    auto* fields = new QGridLayout;
    auto* lblValue = new QLabel(tr("&Value:"), this);
    lblValue->setBuddy(edtValue);
    fields->addWidget(lblValue, 0, 0);
    fields->addWidget(edtValue, 0, 1);
    fields->addWidget(new QLabel(tr("Preview:"), this), 1, 0);
    fields->addWidget(edtPreview, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnInsert);
    buttons->addWidget(btnMacros);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(edtSearch);
    layout->addWidget(m_oGrid1, 1);
    // The layout's own spacing counts towards the gap: with a spacing of 6 this adds 2, giving 8
    // above the buttons.
    layout->addSpacing(8 - layout->spacing());
    layout->addLayout(buttons);
    setTabOrder(edtValue, edtSearch);
    setTabOrder(edtSearch, m_oGrid1);

    setMinimumSize(kEditMinWidth, kEditMinHeight);
    resize(460, 420);
    InitList();
    // Gives the saved height a starting value, so RestoreFullSize has one even if the list has not
    // been hidden yet.
    m_nSaveDlgHeight = height();
    edtValue->setFocus();
}

void TfmInputEditVarDlg::SetValueText(const QString& AText)
{
    edtValue->setText(AText);
}

void TfmInputEditVarDlg::SetPreviewText(const QString& AText)
{
    edtPreview->setText(AText);
    // setText leaves the caret at the end; moving it to 0 shows the start of a long preview.
    edtPreview->setCursorPosition(0);
}

void TfmInputEditVarDlg::GetValueSelection(QString& VText, int& VStart, int& VLength) const
{
    VText = edtValue->text();
    // The stored selection wins while the edit is without the focus, as when "Insert" has been
    // clicked. Otherwise the live selection counts, or the caret with length 0. With "cd" selected
    // in "abcdef" the result is start 2, length 2.
    if (m_fSelKept && !edtValue->hasFocus()) {
        VStart = m_nSelStart;
        VLength = m_nSelLength;
    } else if (edtValue->hasSelectedText()) {
        VStart = edtValue->selectionStart();
        VLength = edtValue->selectionLength();
    } else {
        VStart = edtValue->cursorPosition();
        VLength = 0;
    }
}

void TfmInputEditVarDlg::SetValueTextAndCaret(const QString& AText, int ACaret)
{
    edtValue->setText(AText);
    edtValue->setCursorPosition(ACaret);
    // setText has cleared the modified flag, so it is set again afterwards. During setText the
    // flag was off, so the textChanged handler did not call ValueEdited.
    edtValue->setModified(true);
    edtValue->setFocus();
}

bool TfmInputEditVarDlg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // An event filter runs before the edit handles the event, so the selection is still there to
    // be read. The event is then passed on, not consumed.
    if (AWatched == edtValue && AEvent->type() == QEvent::FocusOut) {
        m_nSelStart = edtValue->hasSelectedText() ? edtValue->selectionStart() : edtValue->cursorPosition();
        m_nSelLength = edtValue->hasSelectedText() ? edtValue->selectionLength() : 0;
        m_fSelKept = true;
    }
    return TfmInputVarDlgBase::eventFilter(AWatched, AEvent);
}

void TfmInputEditVarDlg::UpdateClearButton()
{
    // Index 0 is the clear button, the first one added in the constructor; a button added before
    // it would be shown and hidden in its place.
    edtValue->Buttons()[0]->SetVisible(!edtValue->text().isEmpty());
}

void TfmInputEditVarDlg::PlaceList(bool AShow)
{
    edtSearch->setVisible(AShow);
    m_oGrid1->setVisible(AShow);
    if (!AShow) {
        // The height must be stored before the limits below shrink the dialog, or 160 would be
        // stored instead.
        m_nSaveDlgHeight = height();
        setMinimumHeight(kEditListHiddenHeight);
        setMaximumHeight(kEditListHiddenHeight);
        resize(width(), kEditListHiddenHeight);
    } else
        RestoreFullSize();
}

void TfmInputEditVarDlg::RestoreFullSize()
{
    // The limits are lifted before resizing, because a resize is held within them and the dialog
    // would stay at 160.
    setMaximumHeight(QWIDGETSIZE_MAX);
    setMinimumHeight(kEditMinHeight);
    // A saved height of 420 comes back as 420, while 200 would be raised to 285.
    resize(width(), std::max(m_nSaveDlgHeight, kEditMinHeight));
}

bool InputEditVarValue(QWidget* AParent, const QString& AName, QString& VValue, TCtrInfo* ACtrI)
{
    TfmInputEditVarDlg dlg(AParent);
    return ExecInputVarDlg(dlg, AName, VValue, ACtrI);
}
