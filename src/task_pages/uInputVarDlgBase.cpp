/*
 * Runs what the variable editors have in common: the search box, the variable grid, the buttons,
 * and the traffic between them and the value in m_oData. A derived editor supplies its value and
 * preview controls through the virtual methods and calls InitList once they are placed. The value
 * is loaded when the dialog shows, so ExecInputVarDlg can fill m_oData first. Clearing and
 * inserting both end in ValueEdited, which makes m_oData.m_sValue current before the preview is
 * rebuilt from it. Accepting and rejecting both pass through done, which stores the list and
 * window state.
 */
#include "task_pages/uInputVarDlgBase.h"

#include "foundation/uAppSettings.h"
#include "ui_kit/PropertyGrid.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uQuickSearchPanel.h"

#include <QAction>

#include <algorithm>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

TfmInputVarDlgBase::TfmInputVarDlgBase(TInputVarDlgKind AKind, QWidget* AParent)
    : QDialog(AParent), m_pGlyphs(MakePanelGlyphs()), m_oData(AKind)
{
    // Only the shared controls can be made here: the derived part does not exist yet, so its
    // virtual methods must not be called.
    CreateCommonControls();
}

// Members such as m_pGlyphs are destroyed before the QWidget base deletes its children, so leaving
// the edit to its parent would let it outlive its images.
TfmInputVarDlgBase::~TfmInputVarDlgBase()
{
    // The tool edits paint with the glyphs: they go first.
    delete edtSearch;
    edtSearch = nullptr;
}

void TfmInputVarDlgBase::CreateCommonControls()
{
    edtSearch = new TToolEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    SetupSearchEdit(*edtSearch, m_pGlyphs.get(), tr("Clear input box"), [this] { ClearSearch(); },
                    [this](const QString& AText) { SearchEdited(AText); });
    edtSearch->installEventFilter(this);

    m_oGrid1 = new TPropertyGrid(this);
    m_oGrid1->setObjectName(QStringLiteral("Grid1"));
    m_oGrid1->setFrameShape(QFrame::NoFrame);
    // Mouse events of a scroll area arrive at its viewport, so the double click has to be caught
    // there.
    m_oGrid1->viewport()->installEventFilter(this);

    btnInsert = new QPushButton(tr("Insert"), this);
    btnInsert->setObjectName(QStringLiteral("btnInsert"));
    // A focused auto-default button would take Enter; switching this off here and on the others
    // leaves Enter to OK.
    btnInsert->setAutoDefault(false);
    connect(btnInsert, &QPushButton::clicked, this, &TfmInputVarDlgBase::btnInsertClick);
    btnMacros = new QPushButton(tr("Macros<<"), this);
    btnMacros->setObjectName(QStringLiteral("btnMacros"));
    btnMacros->setAutoDefault(false);
    connect(btnMacros, &QPushButton::clicked, this, &TfmInputVarDlgBase::btnMacrosClick);
    btnOk = new QPushButton(tr("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* find = new QAction(this);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find->setShortcutContext(Qt::WindowShortcut);
    connect(find, &QAction::triggered, this, [this] {
        if (edtSearch->isVisible())
            edtSearch->setFocus();
    });
    addAction(find);
}

void TfmInputVarDlgBase::InitList()
{
    ApplyDialogFont(this);
    RestoreFormState(this, m_oData.WindowSlot());
    m_oData.FillGrid(m_oGrid1->Data(), g_pAppSettings);
    InstallHelpKey(this, m_oData.HelpContext());
}

void TfmInputVarDlgBase::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    if (!m_fWidthSet) {
        // Once the grid has its width: the value column gives way to the first one.
        m_fWidthSet = true;
        const int32_t nWidth = g_pAppSettings != nullptr ? m_oData.SavedColWidth(*g_pAppSettings) : 0;
        // By content, but the values keep a third of the width (some environment names are long).
        const int nAuto = std::min(m_oGrid1->GetAutoColumnWidth(0), m_oGrid1->viewport()->width() * 2 / 3);
        m_oGrid1->header()->resizeSection(0, nWidth > 0 ? nWidth : nAuto);
    }
    if (!m_oData.m_sName.isEmpty())
        setWindowTitle(m_oData.m_sName);
    {
        TLockCtrlEvents lock;
        SetValueText(m_oData.m_sValue);
    }
    // The value was set under the lock, so the button and the preview are brought up to date by
    // hand.
    UpdateClearButton();
    UpdatePreview();
    edtSearch->Buttons()[1]->SetVisible(!edtSearch->text().isEmpty());
    // m_fListShown is tested too, so that a list already hidden does not go through PlaceList,
    // which also sizes the dialog.
    if (g_pAppSettings != nullptr && !m_oData.SavedShowList(*g_pAppSettings) && m_fListShown)
        ShowList(false);
}

void TfmInputVarDlgBase::ValueEdited(const QString& AText)
{
    m_oData.m_sValue = AText;
    UpdateClearButton();
    UpdatePreview();
}

void TfmInputVarDlgBase::ClearValue()
{
    {
        TLockCtrlEvents lock;
        SetValueText(QString());
    }
    ValueEdited(QString());
}

void TfmInputVarDlgBase::UpdatePreview()
{
    SetPreviewText(m_oData.Preview());
}

void TfmInputVarDlgBase::btnInsertClick()
{
    QString text;
    int nStart = 0, nLength = 0, nCaret = 0;
    GetValueSelection(text, nStart, nLength);
    // The insertion works on a local copy, so a category row or no row leaves the control and
    // m_oData untouched.
    if (!TInputVarDlgData::InsertVariable(m_oGrid1->Data().CurrentProperty(), text, nStart, nLength, nCaret))
        return;
    {
        TLockCtrlEvents lock;
        SetValueTextAndCaret(text, nCaret);
    }
    ValueEdited(text);
}

void TfmInputVarDlgBase::btnMacrosClick()
{
    ShowList(!m_fListShown);
}

void TfmInputVarDlgBase::ShowList(bool AShow)
{
    // The flag is set before PlaceList, which counts on it. The caption is derived from the
    // present one, so a translated word before the arrows is kept.
    m_fListShown = AShow;
    btnMacros->setText(TInputVarDlgData::MacrosCaption(btnMacros->text(), AShow));
    btnInsert->setVisible(AShow);
    PlaceList(AShow);
}

void TfmInputVarDlgBase::SearchEdited(const QString& AText)
{
    edtSearch->Buttons()[1]->SetVisible(!AText.isEmpty());
    TInputVarDlgData::SetSearchText(m_oGrid1->Data(), AText);
}

void TfmInputVarDlgBase::ClearSearch()
{
    {
        TLockCtrlEvents lock;
        edtSearch->clear();
    }
    SearchEdited(QString());
}

bool TfmInputVarDlgBase::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == edtSearch && AEvent->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(AEvent);
        // Consuming a plain Escape keeps it from QDialog, which would close the dialog; with a
        // modifier the key passes on.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            ClearSearch();
            return true;
        }
    }
    // The double click is not consumed, so the grid still handles it after the insertion.
    if (AWatched == m_oGrid1->viewport() && AEvent->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton)
        GridDoubleClicked(static_cast<QMouseEvent*>(AEvent)->position().toPoint());
    return QDialog::eventFilter(AWatched, AEvent);
}

void TfmInputVarDlgBase::GridDoubleClicked(const QPoint& APos)
{
    int nRow = -1, nColumn = -1;
    m_oGrid1->HitTest(APos.x(), APos.y(), nRow, nColumn, false);
    TPropertyGridData& grid = m_oGrid1->Data();
    if (nRow < 0 || nRow >= grid.RowCount() || grid.RowItems(nRow)->PropType() == TPropItemType::pitCategory)
        return;
    // The clicked row must become current first, because btnInsertClick inserts the grid's current
    // property.
    m_oGrid1->SetCurrent(grid.RowItems(nRow), 0, true);
    btnInsertClick();
}

void TfmInputVarDlgBase::done(int AResult)
{
    // The list state is stored on Cancel as well. RestoreFullSize has to come before
    // SaveFormState, or the narrowed size of a dialog with a hidden list would be saved as its
    // full one.
    if (g_pAppSettings != nullptr) {
        m_oData.StoreState(*g_pAppSettings, m_oGrid1->Data(), m_fListShown, m_oGrid1->header()->sectionSize(0));
        if (!m_fListShown)
            RestoreFullSize();
        SaveFormState(this, m_oData.WindowSlot());
    }
    QDialog::done(AResult);
}

bool ExecInputVarDlg(TfmInputVarDlgBase& ADlg, const QString& AName, QString& VValue, TCtrInfo* ACtrI)
{
    // These fields must be set before the dialog runs, since showEvent reads them. VValue is
    // written only on OK.
    ADlg.Data().m_sName = AName;
    ADlg.Data().m_sValue = VValue;
    ADlg.Data().m_pCtrI = ACtrI;
    if (ExecModalForm(ADlg) != QDialog::Accepted)
        return false;
    VValue = ADlg.Data().m_sValue;
    return true;
}
