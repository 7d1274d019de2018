/*
 * Shows the advanced settings as a property grid and edits a working copy of the settings through
 * TSAdvancedData, which supplies texts, editor rules and storing. CreateControls and CreateMenu
 * run in the constructor; Init must follow to connect the grid and fill the tree. Selecting a row
 * saves the open editor and then loads the next one, and m_nEditPropId names the row being edited,
 * 0 meaning none. Values reach the working copy and raise the dialog's modified flag, while
 * arrangement, column width and collapsed rows go straight to the live settings.
 */
#include "settings_dialogs/uSAdvancedPg.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDebugLog.h"
#include "foundation/uGuiHandbooks.h"
#include "foundation/uTableExport.h"
#include "ui_kit/PropertyGrid.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uSpinEditDouble.h"

#include <QActionGroup>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The id itself is kept in the pointer value, so 128 becomes a pointer holding 128. It must not be
// dereferenced, only turned back by IdOf; 0 becomes null, the same as no id.
void* IdData(int AId)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(AId));
}

// Picks the rows whose context menu offers the debug log file commands.
bool IsDLogRow(int AId)
{
    return AId == 132 || AId == 133 || AId == 140 || AId == 141;
}

// The group 134 and its component rows 135 to 139, which share the commands that switch all
// components.
bool IsComponentRow(int AId)
{
    return AId >= 134 && AId <= 139;
}

} // namespace

TfmSAdvancedPg::TfmSAdvancedPg(ISettingsDlg& ADlg, QWidget* AParent)
    : TfmSAdvancedPg(ADlg, AParent, MachineEnvironment())
{
}

// m_oData keeps a reference to the dialog's working set, so that set must outlive the page. The
// environment is passed in, which lets a caller replace the machine's screens and cameras.
TfmSAdvancedPg::TfmSAdvancedPg(ISettingsDlg& ADlg, QWidget* AParent, TAdvEnvironment AEnv)
    : TSettingsPage(ADlg, AParent), m_oData(ADlg.WorkSet(), std::move(AEnv)), m_pGlyphs(MakePanelGlyphs())
{
    CreateControls();
    CreateMenu();
}

TfmSAdvancedPg::~TfmSAdvancedPg()
{
    // The handler goes first, so no notice can reach a page that is being taken down.
    if (g_pApp != nullptr)
        g_pApp->RemoveNotifyHandler(this);
    // Without Init the tree is empty, and GetCollapsed would replace the stored list with an empty
    // one.
    if (m_fInit && g_pAppSettings != nullptr) {
        TAppSettings& live = *g_pAppSettings;
        const int nWidth = m_oGrid1->header()->sectionSize(0);
        // The width counts only after showEvent has applied the stored one; a page that was never
        // shown would otherwise save the header's initial width.
        if (m_fWidthSet && nWidth > 0 && live.m_nSAdvColWidth != nWidth) {
            live.m_nSAdvColWidth = nWidth;
            live.SetModifiedFlag(true);
        }
        // GetCollapsed returns ascending ids, so a stored list with the same ids in another order
        // differs here and is rewritten sorted.
        const std::vector<uint16_t> colls = GetCollapsed();
        if (colls != live.m_aSAdvColls) {
            live.m_aSAdvColls = colls;
            live.SetModifiedFlag(true);
        }
    }
    // The tool edit paints with the glyphs: it goes first.
    delete edtSearch;
    edtSearch = nullptr;
}

TAdvEnvironment TfmSAdvancedPg::MachineEnvironment()
{
    TAdvEnvironment env;
    const QList<QScreen*> screens = QGuiApplication::screens();
    // A screen that reports no model is listed under its system name, so the list keeps one entry
    // for each screen and its positions stay screen numbers.
    for (QScreen* screen : screens)
        env.m_aScreens << (screen->model().isEmpty() ? screen->name() : screen->model());
    // indexOf gives -1 when the primary screen is not in the list; the lower bound turns that into
    // screen 0.
    env.m_nPrimaryScreen = std::max<int>(0, int(screens.indexOf(QGuiApplication::primaryScreen())));
    env.m_chListSep = LocaleListSeparator();
    if (g_pApp != nullptr) {
        // The program lists the cameras at start only when one is configured.
        g_pApp->UpdateWebCamList(true);
        env.m_aWebCams = g_pApp->m_aWebCams;
        env.m_sAutoWebCam = g_pApp->GetAutoWebCam();
    }
    return env;
}

void TfmSAdvancedPg::CreateControls()
{
    edtSearch = new TToolEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    SetupSearchEdit(*edtSearch, m_pGlyphs.get(), tr("Clear input box"), [this] { ClearSearch(); },
                    [this](const QString& AText) { SearchEdited(AText); });
    UpdateSearchRightButton();
    // Escape in the search box is handled by eventFilter.
    edtSearch->installEventFilter(this);

    m_oGrid1 = new TPropertyGrid(this);
    m_oGrid1->setObjectName(QStringLiteral("Grid1"));
    m_oGrid1->setFrameShape(QFrame::NoFrame);
    m_oGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tooltip events go to the viewport, not to the grid itself, so the hints need the filter
    // here.
    m_oGrid1->viewport()->installEventFilter(this);

    // The editors are children of the viewport, so their positions use the same coordinates as the
    // rows they cover.
    QWidget* host = m_oGrid1->viewport();
    ComboBox1 = new QComboBox(host);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(host);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(true);
    // Typed text must not become a list item on Enter: the item positions have to keep matching
    // those of EditItems.
    ComboBox2->setInsertPolicy(QComboBox::NoInsert);
    SpinEdit1 = new QSpinBox(host);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEditDouble1 = new TSpinEditDouble(host);
    SpinEditDouble1->setObjectName(QStringLiteral("SpinEditDouble1"));
    Edit1 = new QLineEdit(host);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    for (QWidget* editor : {static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(ComboBox2),
                            static_cast<QWidget*>(SpinEdit1), static_cast<QWidget*>(SpinEditDouble1),
                            static_cast<QWidget*>(Edit1)}) {
        editor->hide();
        editor->installEventFilter(this);
    }
    // The inner line edits are watched as well, so that the keys reaching them directly get the
    // same treatment as those of the outer editor.
    ComboBox2->lineEdit()->installEventFilter(this);
    SpinEditDouble1->Edit()->installEventFilter(this);
    // The activated signal comes from a user's choice, not from setCurrentIndex, so a chosen item
    // is stored at once while loading a value stores nothing.
    connect(ComboBox1, &QComboBox::activated, this, [this] {
        if (g_nLockCtrlEvents == 0)
            UpdateEditValue(true);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edtSearch);
    layout->addWidget(m_oGrid1, 1);
    // The grid comes before the search box in the tab order although the box stands above it.
    setTabOrder(m_oGrid1, edtSearch);

    auto* find = new QAction(this);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // Ctrl+F works only while the focus is in this page or one of its children, leaving the rest
    // of the dialog its own use of the keys.
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QAction::triggered, this, [this] { edtSearch->setFocus(); });
    addAction(find);
}

void TfmSAdvancedPg::CreateMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The handler parameter is generic because plain lambdas and the wrappers made by guarded have
    // different types.
    const auto item = [this](const char* AName, const QString& ACaption, auto AHandler) {
        QAction* a = PopupMenu1->addAction(ACaption, this, AHandler);
        a->setObjectName(QString::fromLatin1(AName));
        return a;
    };
    // Wraps a step so that an exception is shown to the user here; it must not pass through Qt's
    // signal delivery into the event loop.
    const auto guarded = [](auto AStep) {
        return [AStep] {
            try {
                AStep();
            } catch (...) {
                ShowAppException(std::current_exception());
            }
        };
    };
    miOpenLog = item("miOpenLog", tr("Open log file"), guarded([] { g_pApp->DoOpenDLogFile(); }));
    miExploreLog = item("miExploreLog", tr("Show in the file manager"), guarded([] { g_pApp->DoExploreDLogFile(); }));
    miCopyLogPath = item("miCopyLogPath", tr("Copy Full Path"), [] {
        QGuiApplication::clipboard()->setText(g_pApp->GetFullDebugLogPath(false));
    });
    miClearLog = item("miClearLog", tr("Clear log file"), [] { DebugLog().ClearLog(); });
    miDeleteLog = item("miDeleteLog", tr("Delete log file"), guarded([this] { DeleteLogFile(); }));
    miPhoto = item("miPhoto", tr("Photo..."), guarded([this] { DoWebcamPhotoDlg(); }));
    miRefreshWebCams = item("miRefreshWebCams", tr("Refresh webcam list"), guarded([this] { RefreshWebCams(); }));
    miCheckAll = item("miCheckAll", tr("Check All"), [this] { SetAllComponents(true); });
    miUncheckAll = item("miUncheckAll", tr("Uncheck All"), [this] { SetAllComponents(false); });
    miSep1 = PopupMenu1->addSeparator();
    // The current row is looked up when the command runs, not when the menu is built.
    miReset = item("miReset", tr("Reset Value"), [this] {
        if (TPropertyItem* cur = m_oGrid1->Data().CurrentProperty())
            ResetProperty(IdOf(cur));
    });
    miSep2 = PopupMenu1->addSeparator();
    miExpandAll = item("miExpandAll", tr("Expand All"), [this] { m_oGrid1->Root().SetAllExpanded(true); });
    miCollapseAll = item("miCollapseAll", tr("Collapse All"), [this] { m_oGrid1->Root().SetAllExpanded(false); });
    PopupMenu1->addSeparator();
    QMenu* arrange = PopupMenu1->addMenu(tr("&Arrange"));
    arrange->setObjectName(QStringLiteral("miArrange"));
    auto* group = new QActionGroup(arrange);
    miByCategory = arrange->addAction(tr("By &Category"), this, [this] { SetArrangement(0); });
    miByName = arrange->addAction(tr("By &Name"), this, [this] { SetArrangement(1); });
    for (QAction* a : {miByCategory, miByName}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    // The menu is built once, so its visible and enabled items must be fitted to the current row
    // before each popup.
    connect(m_oGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        PrepareMenu();
        PopupMenu1->popup(m_oGrid1->viewport()->mapToGlobal(APos));
    });
}

// Connects the grid to m_oData and then fills it. The callbacks and the arrangement are set before
// InitPropertyList, so the first rows already get their texts and order; m_fInit comes last and
// allows the destructor to save the collapsed rows.
void TfmSAdvancedPg::Init()
{
    // Rows are at least as high as a combo box, so an editor fits into its row.
    m_oGrid1->SetMinRowHeight(ComboBox1->sizeHint().height());
    m_oGrid1->OnPropertyCheck = [this](TPropertyGrid*, TPropertyItem* AItem, int) {
        if (m_oData.ToggleCheck(IdOf(AItem))) {
            AItem->Update();
            Changed();
        }
    };
    TPropertyGridData& grid = m_oGrid1->Data();
    grid.OnGetDisplayValue = [this](TPropertyGridData*, TPropertyItem* AItem, int, QString& VValue) {
        VValue = m_oData.DisplayValue(IdOf(AItem));
    };
    grid.OnSelectProperty = [this](TPropertyGridData* AGrid) {
        TPropertyItem* cur = AGrid->CurrentProperty();
        // A repeated notice for the row being edited must leave its editor alone, or text still
        // being typed would be stored and loaded again. With no current row and no editor both
        // sides are 0.
        if (IdOf(cur) == m_nEditPropId)
            return;
        // The old value is stored before the next row starts, because rows share the editor
        // widgets and the next row's bounds may depend on the value just stored.
        StopEdit(true);
        StartEdit(cur);
    };
    if (g_pAppSettings != nullptr)
        grid.SetArrangement(g_pAppSettings->m_nSAdvArrange);
    QFont category = m_oGrid1->CategoryFont();
    category.setPointSizeF(m_oGrid1->font().pointSizeF());
    m_oGrid1->SetCategoryFont(category);
    InitPropertyList();
    if (g_pApp != nullptr)
        g_pApp->AddNotifyHandler<&TfmSAdvancedPg::AppChanged>(this);
    m_fInit = true;
}

// If the handbook cannot be loaded or parsed, the error is shown and the page goes on with an
// empty tree.
void TfmSAdvancedPg::InitPropertyList()
{
    std::vector<TAdvPropNode> nodes;
    try {
        nodes = ParseAdvProperties(LoadHandbookResource(QStringLiteral("rProperties")));
    } catch (...) {
        ShowAppException(std::current_exception());
    }
    std::vector<uint16_t> colls = g_pAppSettings != nullptr ? g_pAppSettings->m_aSAdvColls : std::vector<uint16_t>();
    TPropertyGridUpdate update(&m_oGrid1->Data());
    AddProperties(m_oGrid1->Root(), nodes, colls);
}

// Adds the nodes depth first. Each item carries its id as user data, by which FindProperty and the
// grid callbacks find it again; hints go to a map under the same id.
void TfmSAdvancedPg::AddProperties(TPropertyItem& AParent, const std::vector<TAdvPropNode>& ANodes,
                                   const std::vector<uint16_t>& ACollapsed)
{
    for (const TAdvPropNode& node : ANodes) {
        auto item = std::make_unique<TPropertyItem>();
        item->SetName(node.m_sName);
        item->SetUserData(IdData(node.m_nId));
        const TAdvRowKind kind = AdvRowKind(node.m_nId);
        item->SetPropType(kind == TAdvRowKind::arkCategory ? TPropItemType::pitCategory
                          : kind == TAdvRowKind::arkCheck  ? TPropItemType::pitCheckbox
                                                           : TPropItemType::pitCustom);
        item->SetExpanded(true);
        if (!node.m_sHint.isEmpty())
            m_oPropHintMap[node.m_nId] = node.m_sHint;
        // The move below empties the smart pointer, so the address is kept for adding the children
        // and collapsing the item.
        TPropertyItem* added = item.get();
        AParent.Add(std::move(item));
        // The children must be in before the collapse test, which looks at Count().
        AddProperties(*added, node.m_aChildren, ACollapsed);
        // The stored list is searched whatever its order, so an unsorted file still collapses each row.
        if (added->Count() > 0 && IsCollapsedId(ACollapsed, node.m_nId))
            added->SetExpanded(false);
    }
}

// Walks the whole tree, including children of collapsed items, so a closed group inside a closed
// category is recorded too. Items without children are left out.
std::vector<uint16_t> TfmSAdvancedPg::GetCollapsed() const
{
    std::vector<uint16_t> ids;
    std::function<void(const TPropertyItem&)> walk = [&](const TPropertyItem& AItem) {
        for (int i = 0; i < AItem.Count(); ++i) {
            const TPropertyItem* child = AItem.Items(i);
            if (child->Count() > 0 && !child->Expanded())
                ids.push_back(static_cast<uint16_t>(IdOf(child)));
            walk(*child);
        }
    };
    walk(m_oGrid1->Root());
    // Sorting makes the result independent of the tree's order, so the destructor's comparison
    // sees a difference only when the set of ids differs, given a sorted stored list.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Reverses IdData. A missing item gives 0, the value m_nEditPropId holds when nothing is edited.
int TfmSAdvancedPg::IdOf(const TPropertyItem* AItem)
{
    return AItem != nullptr ? static_cast<int>(reinterpret_cast<intptr_t>(AItem->UserData())) : 0;
}

TPropertyItem* TfmSAdvancedPg::FindProperty(int AId) const
{
    return m_oGrid1->Root().GetItemByUserData(IdData(AId), true);
}

// With ASave the open editor's value goes to the working copy; without it, rows and open editor
// are refreshed from the working copy.
void TfmSAdvancedPg::UpdateCtrlData(bool ASave)
{
    if (!ASave) {
        m_oGrid1->Root().UpdateAllSubItems();
        UpdateSearchRightButton();
    }
    if (m_nEditPropId != 0)
        UpdateEditValue(ASave);
}

void TfmSAdvancedPg::ResetToDefault()
{
    if (!m_oData.ResetPage())
        return;
    Dlg().SetModifiedFlag(true);
    // The open editor is reloaded too; otherwise its old value would be stored over the reset one
    // when the editor closes.
    UpdateCtrlData(false);
}

void TfmSAdvancedPg::SelectProperty(uint8_t AId, bool AExpand)
{
    TPropertyItem* item = FindProperty(AId);
    if (item == nullptr)
        return;
    {
        // The scope ends before Row() is read below, so the expansions are finished by then.
        TPropertyGridUpdate update(&m_oGrid1->Data());
        // Every ancestor is opened, since an item under a collapsed one has no row to select.
        for (TPropertyItem* p = item->Parent(); p != nullptr; p = p->Parent())
            p->SetExpanded(true);
        if (AExpand && item->Count() > 0)
            item->SetExpanded(true);
    }
    // An item that still has no row can be neither made current nor scrolled to.
    if (item->Row() < 0)
        return;
    m_oGrid1->SetCurrent(item, 0, true);
    ScrollToProperty(AId);
    // A page made just now gets its size from the dialog's layout later: the row is brought up again then.
    QTimer::singleShot(0, this, [this, AId] { ScrollToProperty(AId); });
}

void TfmSAdvancedPg::ScrollToProperty(int AId)
{
    TPropertyItem* item = FindProperty(AId);
    if (item == nullptr || item->Row() < 0)
        return;
    const QModelIndex index = m_oGrid1->model()->index(item->Row(), 0);
    // With no row at the top left corner this is -1, so any row counts as below it and is scrolled
    // to the top.
    const int firstVisible = m_oGrid1->indexAt(QPoint(0, 0)).row();
    // Below the first row shown: to the top of the view (as far as the rows after it allow).
    m_oGrid1->scrollTo(index, item->Row() > firstVisible ? QAbstractItemView::PositionAtTop
                                                          : QAbstractItemView::EnsureVisible);
    // The open editor is a separate widget over its row and has to be placed again after
    // scrolling.
    m_oGrid1->PlaceEditor();
}

// Maps a row to one of the five shared editor widgets. Ids without an editor, 0 among them, give
// null, which callers take as nothing to edit.
QWidget* TfmSAdvancedPg::EditorOf(int AId) const
{
    switch (AdvEditorRule(AId).m_nEditor) {
    case TAdvEditor::aedInteger:
        return SpinEdit1;
    case TAdvEditor::aedSeconds:
        return SpinEditDouble1;
    case TAdvEditor::aedList:
        return ComboBox1;
    case TAdvEditor::aedCombo:
        return ComboBox2;
    case TAdvEditor::aedText:
        return Edit1;
    default:
        return nullptr;
    }
}

// Prepares and shows the editor of a value row; categories, check boxes, value rows without an
// editor and a null item leave no editor open. The caller must have closed the previous edit.
void TfmSAdvancedPg::StartEdit(TPropertyItem* AItem)
{
    const int id = IdOf(AItem);
    QWidget* editor = AItem != nullptr && AItem->PropType() == TPropItemType::pitCustom ? EditorOf(id) : nullptr;
    if (editor == nullptr)
        return;
    // The rule is read from the working copy rather than from AdvEditorRule, since some bounds
    // depend on another setting.
    const TAdvEditorRule rule = m_oData.EditorRule(id);
    {
        // Changing ranges and items makes the widgets send signals, which must not be taken for
        // the user's edits.
        TLockCtrlEvents lock;
        if (editor == SpinEdit1) {
            // The range is set before UpdateEditValue loads the number, because a spin box clamps
            // its value to the range in force at that moment.
            SpinEdit1->setRange(int(rule.m_dMin), int(rule.m_dMax));
            SpinEdit1->setSingleStep(int(rule.m_dStep));
        } else if (editor == SpinEditDouble1) {
            SpinEditDouble1->SetMinValue(rule.m_dMin);
            SpinEditDouble1->SetMaxValue(rule.m_dMax);
            SpinEditDouble1->SetIncrement(rule.m_dStep);
        } else if (editor == ComboBox1 || editor == ComboBox2) {
            auto* box = static_cast<QComboBox*>(editor);
            box->clear();
            box->addItems(m_oData.EditItems(id));
        }
    }
    // The id must be set before UpdateEditValue, which finds its editor through it; the editor is
    // shown only once it holds the value.
    m_nEditPropId = id;
    m_pEditProp = AItem;
    UpdateEditValue(false);
    m_oGrid1->SetEditor(editor);
}

void TfmSAdvancedPg::StopEdit(bool ASave)
{
    if (m_nEditPropId == 0)
        return;
    if (ASave)
        UpdateEditValue(true);
    // The widget is found before the id is cleared, as EditorOf(0) gives null. Once the id is 0, a
    // further UpdateEditValue does nothing.
    QWidget* editor = EditorOf(m_nEditPropId);
    m_nEditPropId = 0;
    m_pEditProp = nullptr;
    m_oGrid1->SetEditor(nullptr);
    if (editor != nullptr)
        editor->hide();
}

// Moves the value between the open editor and the working copy: to the copy with ASave, to the
// editor without. The dialog is marked modified only if the store reports a real change.
void TfmSAdvancedPg::UpdateEditValue(bool ASave)
{
    const int id = m_nEditPropId;
    QWidget* editor = EditorOf(id);
    if (editor == nullptr)
        return;
    if (ASave) {
        bool changed = false;
        if (editor == SpinEdit1) {
            // Typed text that the spin box has not yet taken over is turned into a value first, so
            // value() does not return the previous number.
            SpinEdit1->interpretText();
            changed = m_oData.StoreNumber(id, SpinEdit1->value());
        } else if (editor == SpinEditDouble1)
            changed = m_oData.StoreNumber(id, SpinEditDouble1->Value());
        else if (editor == ComboBox1)
            changed = m_oData.StoreIndex(id, ComboBox1->currentIndex());
        else if (editor == ComboBox2) {
            // Only the first item is stored by position; any other text, typed or picked from the
            // list, goes through StoreText. A text not in the list gives -1 and takes that way
            // too.
            const int idx = ComboBox2->findText(ComboBox2->currentText(), Qt::MatchExactly);
            changed = idx == 0 ? m_oData.StoreIndex(id, 0) : m_oData.StoreText(id, ComboBox2->currentText());
        } else if (editor == Edit1)
            changed = m_oData.StoreText(id, Edit1->text());
        if (changed) {
            Changed();
            // Row 129 shows the capture mode, which depends on the camera in 128.
            if (id == 128)
                RepaintProperty(129);
        }
    } else {
        TLockCtrlEvents lock;
        if (editor == SpinEdit1)
            SpinEdit1->setValue(int(m_oData.EditNumber(id)));
        else if (editor == SpinEditDouble1)
            SpinEditDouble1->SetValue(m_oData.EditNumber(id));
        else if (editor == ComboBox1)
            ComboBox1->setCurrentIndex(m_oData.EditIndex(id));
        else if (editor == ComboBox2) {
            const int idx = m_oData.EditIndex(id);
            // The index is set first, because setting -1 clears the edit text; the stored text is
            // written after that.
            ComboBox2->setCurrentIndex(idx);
            if (idx < 0)
                ComboBox2->setEditText(m_oData.EditText(id));
        } else if (editor == Edit1)
            Edit1->setText(m_oData.EditText(id));
    }
    RepaintProperty(id);
}

// Escape loads the stored value back, the other keys store the typed one. The editor stays open in
// both cases and only the focus returns to the grid.
void TfmSAdvancedPg::EditorKey(QKeyEvent* AEvent)
{
    if (AEvent->key() == Qt::Key_Escape)
        UpdateEditValue(false);
    else
        UpdateEditValue(true);
    m_oGrid1->setFocus();
}

void TfmSAdvancedPg::RepaintProperty(int AId)
{
    if (TPropertyItem* item = FindProperty(AId))
        item->Update();
}

void TfmSAdvancedPg::Changed()
{
    Dlg().SetModifiedFlag(true);
}

void TfmSAdvancedPg::ResetProperty(int AId)
{
    if (AdvRowKind(AId) == TAdvRowKind::arkCategory || !m_oData.ResetProperty(AId))
        return;
    // Resetting the group changes its component rows, so they are repainted along with it.
    if (AId == 134)
        for (int id = 134; id <= 139; ++id)
            RepaintProperty(id);
    RepaintProperty(AId);
    // An editor open on this row must take the reset value, or it would store the old one on
    // closing.
    if (AId == m_nEditPropId)
        UpdateEditValue(false);
    Changed();
}

void TfmSAdvancedPg::SetAllComponents(bool AOn)
{
    if (!m_oData.SetAllComponents(AOn))
        return;
    Changed();
    UpdateCtrlData(false);
}

void TfmSAdvancedPg::SearchEdited(const QString& AText)
{
    UpdateSearchRightButton();
    m_oGrid1->Data().SetFilterText(AText);
}

// The box is cleared under the lock, so the filter is reset explicitly here instead of relying on
// the box's change notice.
void TfmSAdvancedPg::ClearSearch()
{
    {
        TLockCtrlEvents lock;
        edtSearch->clear();
    }
    m_oGrid1->Data().SetFilterText(QString());
    UpdateSearchRightButton();
}

void TfmSAdvancedPg::UpdateSearchRightButton()
{
    // The clear button is the second one of the search box, so SetupSearchEdit must have run
    // before the first call.
    edtSearch->Buttons()[1]->SetVisible(!edtSearch->text().isEmpty());
}

// Only widens the column: with names needing 240 a width of 200 grows to 240, while a width of 300
// stays as the user left it.
void TfmSAdvancedPg::FitNameColumn()
{
    const int nNames = m_oGrid1->GetAutoColumnWidth(0);
    if (nNames > m_oGrid1->header()->sectionSize(0))
        m_oGrid1->header()->resizeSection(0, nNames);
}

// The arrangement is stored in the live settings at once, so cancelling the dialog does not undo
// it.
void TfmSAdvancedPg::SetArrangement(int AArrange)
{
    const auto arrange = static_cast<TPropertyArrangement>(AArrange);
    m_oGrid1->Data().SetArrangement(arrange);
    FitNameColumn();
    if (g_pAppSettings != nullptr && g_pAppSettings->m_nSAdvArrange != arrange) {
        g_pAppSettings->m_nSAdvArrange = arrange;
        g_pAppSettings->SetModifiedFlag(true);
    }
}

void TfmSAdvancedPg::PrepareMenu()
{
    const int id = IdOf(m_oGrid1->Data().CurrentProperty());
    (m_oGrid1->Data().Arrangement() == TPropertyArrangement::paByName ? miByName : miByCategory)->setChecked(true);
    const bool dlog = IsDLogRow(id);
    // The disk is asked only for log rows; for other rows the commands are hidden anyway.
    const bool logExists = dlog && g_pApp != nullptr && QFileInfo::exists(g_pApp->GetFullDebugLogPath(false));
    for (QAction* a : {miOpenLog, miExploreLog, miCopyLogPath, miClearLog, miDeleteLog}) {
        a->setVisible(dlog);
        // The path can be copied even while the log file does not exist; the other log commands
        // need the file.
        a->setEnabled(a == miCopyLogPath || logExists);
    }
    const bool cam = id == 128 || id == 129;
    miPhoto->setVisible(cam);
    miPhoto->setEnabled(cam && !m_oData.EffectiveWebCam().isEmpty());
    miRefreshWebCams->setVisible(cam);
    miCheckAll->setVisible(IsComponentRow(id));
    miUncheckAll->setVisible(IsComponentRow(id));
    miSep1->setVisible(dlog || cam);
    // Categories (1 to 12) and no current row (0) have nothing to reset.
    const bool property = id >= 100;
    miReset->setVisible(property);
    miSep2->setVisible(property);
    // The shortcuts are read at each popup, so a change in the settings shows the next time the
    // menu opens.
    if (g_pAppSettings != nullptr) {
        miExpandAll->setShortcut(ShortCutToKeySequence(g_pAppSettings->m_rShortcuts[TMyActionKind::maExpandAll].m_nHK));
        miCollapseAll->setShortcut(
            ShortCutToKeySequence(g_pAppSettings->m_rShortcuts[TMyActionKind::maCollapseAll].m_nHK));
    }
}

// The file is looked for again because it may have gone since the menu was opened.
void TfmSAdvancedPg::DeleteLogFile()
{
    // A failed deletion raises the system's text, which the menu's guard shows.
    if (QFileInfo::exists(g_pApp->GetFullDebugLogPath(false)))
        g_pApp->DeleteDLogFile();
}

// Works with the camera and mode of the working copy, so a choice not yet applied can be tried
// out.
void TfmSAdvancedPg::DoWebcamPhotoDlg()
{
    if (g_pApp == nullptr || m_oData.Work().m_sWebCam.isEmpty())
        return;
    TWebCam cam(m_oData.Env().m_fnWebCamSource ? m_oData.Env().m_fnWebCamSource() : nullptr);
    // Camera, mode and grabber are set before the camera is activated, so it starts with them.
    cam.SetCamera(m_oData.EffectiveWebCam());
    cam.SetCurrentMode(m_oData.Work().m_nWebcamMode);
    cam.SetGrabberEnabled(true);
    cam.SetActive(true);
    QString sFileName;
    g_pApp->DoWebCamDlg(sFileName, window(), m_oData.WebCamIsAuto(), &cam);
}

void TfmSAdvancedPg::ReadAppWebCams()
{
    if (g_pApp == nullptr)
        return;
    m_oData.Env().m_aWebCams = g_pApp->m_aWebCams;
    m_oData.Env().m_sAutoWebCam = g_pApp->GetAutoWebCam();
}

void TfmSAdvancedPg::RefreshWebCams()
{
    if (g_pApp == nullptr)
        return;
    g_pApp->UpdateWebCamList(true);
    ReadAppWebCams();
    if (m_nEditPropId == 128) {
        // The camera list is replaced under the lock. Clearing it also drops the shown text, so
        // the value is loaded again from the working copy afterwards.
        TLockCtrlEvents lock;
        ComboBox2->clear();
        ComboBox2->addItems(m_oData.EditItems(128));
    }
    if (m_nEditPropId == 128)
        UpdateEditValue(false);
    RepaintProperty(128);
}

void TfmSAdvancedPg::UpdateWebCamAutoValues()
{
    // The cached modes are dropped before the repaint, so the rows do not show those of the
    // earlier camera list.
    m_oData.InvalidateWebcamModes();
    RepaintProperty(128);
    RepaintProperty(129);
}

// The notifier reports other changes of the program too; only a new camera list concerns this
// page.
void TfmSAdvancedPg::AppChanged(TSimpleNotifier*)
{
    if (g_pApp == nullptr || !g_pApp->m_nU.Contains(TApp::TAppUFlag::aufWebcamList))
        return;
    ReadAppWebCams();
    UpdateWebCamAutoValues();
}

bool TfmSAdvancedPg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        if (AWatched == edtSearch && key->key() == Qt::Key_Escape) {
            ClearSearch();
            return true;
        }
        // Besides the search box and the viewport, the filter is installed only on the editors and
        // their inner line edits, so any other watched object belongs to an editor.
        const bool inEditor = m_nEditPropId != 0 && AWatched != edtSearch && AWatched != m_oGrid1->viewport();
        // The keypad modifier is not tested, so Enter on the keypad counts as plain; combinations
        // with Shift, Ctrl or Alt stay with the editor.
        const bool plain = (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
        if (inEditor && plain &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_F2 ||
             key->key() == Qt::Key_Escape)) {
            EditorKey(key);
            return true;
        }
    }
    if (AWatched == m_oGrid1->viewport() && AEvent->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(AEvent);
        const QModelIndex index = m_oGrid1->indexAt(help->pos());
        TPropertyGridData& grid = m_oGrid1->Data();
        // A position outside the rows gives id 0, which has no hint, so a tooltip still showing is
        // hidden.
        const int id = index.isValid() && index.row() < grid.RowCount() ? IdOf(grid.RowItems(index.row())) : 0;
        const auto it = m_oPropHintMap.find(id);
        if (it != m_oPropHintMap.end())
            QToolTip::showText(help->globalPos(), it->second, m_oGrid1->viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return TSettingsPage::eventFilter(AWatched, AEvent);
}

// The first show applies the stored column width and then widens it if the names need more. Each
// show refreshes the rows, since the working copy may have changed while the page was hidden.
void TfmSAdvancedPg::showEvent(QShowEvent* AEvent)
{
    TSettingsPage::showEvent(AEvent);
    if (!m_fWidthSet && g_pAppSettings != nullptr) {
        // Once the grid has its width.
        m_fWidthSet = true;
        if (g_pAppSettings->m_nSAdvColWidth > 0)
            m_oGrid1->header()->resizeSection(0, g_pAppSettings->m_nSAdvColWidth);
        FitNameColumn();
    }
    m_oGrid1->Root().UpdateAllSubItems();
}

void TfmSAdvancedPg::changeEvent(QEvent* AEvent)
{
    TSettingsPage::changeEvent(AEvent);
    // The category font is set separately in the grid and does not follow the page's font, so its
    // size is matched again; a change before the grid exists is skipped.
    if (AEvent->type() == QEvent::FontChange && m_oGrid1 != nullptr) {
        QFont category = m_oGrid1->CategoryFont();
        category.setPointSizeF(m_oGrid1->font().pointSizeF());
        m_oGrid1->SetCategoryFont(category);
    }
}
