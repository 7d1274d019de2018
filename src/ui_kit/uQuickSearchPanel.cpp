/*
 * Collects search text and a search column for a page, and shows the last key number in a second
 * box. Typing restarts a timer whose end calls OnEditChange; Enter cuts the wait short, while
 * Escape and the clear button empty the box and report at once. Text set by code runs under
 * TLockCtrlEvents and reports nothing. The search menu is refilled just before it opens, from the
 * panel that last called SetColumns. TMyToolBarHlpr finds both panels by their tool type and
 * resets them, so a page sets its handlers and columns, and enables the search panel, after
 * InitChilds.
 */
#include "ui_kit/uQuickSearchPanel.h"

#include "ui_kit/uMyToolBar.h"

#include "foundation/uAppSettings.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uImageList.h"

#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>

namespace {

// Free functions and the other classes here use this too, so all these texts are looked up in the
// one context "TQuickSearchPanel".
QString PanelText(const char* AText)
{
    return QCoreApplication::translate("TQuickSearchPanel", AText);
}

constexpr int c_nInputDelay = 500; // ms after the last keystroke

// The edit fills the panel's width less AMargin on each side and sits in the middle of its height.
void CentreEdit(QWidget* APanel, QWidget* AEdit, int AMargin)
{
    const int h = AEdit->sizeHint().height();
    // With a panel 30 high and a hint of 22, the edit's top is at (30 - 22) / 2 = 4.
    AEdit->setGeometry(AMargin, (APanel->height() - h) / 2, std::max(APanel->width() - 2 * AMargin, 0), h);
}

QPixmap PanelGlyph(TPanelGlyph AGlyph)
{
    QPixmap pm(16, 16);
    // A new pixmap has undefined contents, so it must be cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.6));
    switch (AGlyph) {
    case pgSearch:
        p.drawEllipse(QRectF(2, 2, 8, 8));
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
        break;
    case pgClear:
        p.setPen(QPen(QColor(0x90, 0x20, 0x20), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case pgLock: {
        QPainterPath shackle;
        shackle.moveTo(5, 8);
        shackle.lineTo(5, 5);
        // Starts at the left end of the circle (180 degrees) and sweeps clockwise over the top to
        // the right end; a positive sweep would pass underneath.
        shackle.arcTo(QRectF(5, 1.5, 6, 6), 180, -180);
        shackle.lineTo(11, 8);
        p.drawPath(shackle);
        p.fillRect(QRectF(3, 8, 10, 7), QColor(0xC0, 0x90, 0x20));
        break;
    }
    case pgCopy:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 2.5, 8, 9));
        // The white brush makes the second sheet cover the corner of the first.
        p.drawRect(QRectF(5.5, 5.5, 8, 9));
        break;
    }
    return pm;
}

} // namespace

std::unique_ptr<TImageList> MakePanelGlyphs()
{
    auto images = std::make_unique<TSIImageList>(QSize(16, 16));
    // The buttons use the enum values as image indexes, so this order must match TPanelGlyph:
    // pgLock is 2 and has to be added third.
    for (TPanelGlyph g : {pgSearch, pgClear, pgLock, pgCopy})
        images->Add(PanelGlyph(g));
    return images;
}

// ---------------------------------------------------------------------------------------------
// TQuickSearchMenu

TQuickSearchMenu::TQuickSearchMenu(QWidget* AParent) : QMenu(AParent)
{
    m_pColumnMenu = addMenu(PanelText("Search in column"));
    m_pAll = m_pColumnMenu->addAction(PanelText("<All>"));
    m_pAll->setCheckable(true);
    // 0 stands for all columns here, as it does in FColumnId.
    m_pAll->setData(0);
    m_pCaseSensitive = addAction(PanelText("Case sensitive"));
    m_pCaseSensitive->setCheckable(true);
    m_pRegEx = addAction(PanelText("Regular expressions"));
    m_pRegEx->setCheckable(true);
    // aboutToShow comes before the menu is displayed, so the items are current when seen. m_pPanel
    // turns null by itself when its panel is destroyed.
    connect(this, &QMenu::aboutToShow, this, [this] {
        if (m_pPanel)
            m_pPanel->InitSearchMenu();
    });
}

// ---------------------------------------------------------------------------------------------
// TQuickSearchPanel

TQuickSearchPanel::TQuickSearchPanel(QWidget* AOwner, TQuickSearchMenu* ASearchMenu)
    : QWidget(AOwner), m_pImages(MakePanelGlyphs()), m_oEdit(new TToolEdit(this)), m_pSearchMenu(ASearchMenu)
{
    // FindToolByType recognises the panel by this value.
    setProperty(c_sToolTypeProperty, int(TMyToolType::mtQuickSearch));
    setMinimumWidth(120);
    setToolTip(PanelText("Searches the current table for text entered in the search box"));
    m_oEdit->setPlaceholderText(PanelText("Search"));
    m_oEdit->SetImages(m_pImages.get());
    // The first button added is the left one. The order of the Add calls matters, because
    // UpdateClearButton reaches the clear button as Buttons()[1].
    m_oEdit->SetLeftButtonCount(1);
    TEditToolButton* search = m_oEdit->Buttons().Add();
    search->SetImageIndex(pgSearch);
    search->SetVisible(true);
    TEditToolButton* clear = m_oEdit->Buttons().Add();
    clear->SetImageIndex(pgClear);
    clear->OnClick = [this](QObject*) { ClearClicked(); };
    // Key presses go to the edit that has the focus, so the panel sees Enter and Escape only
    // through a filter.
    m_oEdit->installEventFilter(this);
    connect(m_oEdit, &QLineEdit::textChanged, this, [this] { EditChanged(); });
    m_oInputTimer.setSingleShot(true);
    m_oInputTimer.setInterval(c_nInputDelay);
    connect(&m_oInputTimer, &QTimer::timeout, this, [this] { InputTimerFired(); });
}

// Left to itself, m_pImages would be destroyed with the members, before the QWidget base deletes
// its child widgets. Deleting the edit by hand also takes it off the child list, so it is not
// deleted twice.
TQuickSearchPanel::~TQuickSearchPanel()
{
    // The edit's buttons paint with the glyphs: the edit goes first.
    delete m_oEdit;
}

void TQuickSearchPanel::Reset()
{
    // The handlers go first, so nothing done below can call back into the page that is letting go
    // of the panel.
    OnEditChange = nullptr;
    OnInitSearchMenu = nullptr;
    OnSelectColumn = nullptr;
    setEnabled(false);
    SetSearchText(QString());
    FColumnId = 0;
    FColumns.clear();
    FColumnNames.clear();
    UpdateTextHint();
}

void TQuickSearchPanel::SetColumns(const TListColumns& AColumns, const std::vector<const char*>& ANames)
{
    FColumns = AColumns;
    // Only the pointers are copied, so the name strings must live as long as the panel uses them.
    FColumnNames = ANames;
    // The last panel to get columns becomes the one the shared menu is filled from.
    if (m_pSearchMenu)
        m_pSearchMenu->SetPanel(this);
    // FColumnId is kept, but its name may differ in the new table.
    UpdateTextHint();
}

QString TQuickSearchPanel::SearchText() const
{
    return m_oEdit->text();
}

void TQuickSearchPanel::SetSearchText(const QString& Value)
{
    // A change that was typed but not yet reported is dropped along with its timer.
    m_oInputTimer.stop();
    m_fInputTimer = false;
    {
        // textChanged still fires during setText, but EditChanged returns at once while
        // g_nLockCtrlEvents is above zero. That is why the clear button is updated separately
        // afterwards.
        TLockCtrlEvents lock;
        m_oEdit->setText(Value);
    }
    UpdateClearButton();
}

void TQuickSearchPanel::SetColumnId(int Value)
{
    FColumnId = Value;
    UpdateTextHint();
}

QString TQuickSearchPanel::ColumnName(int ATag) const
{
    // Tags count from 1: tag 3 reads entry 2. Tag 0, negative tags and tags past the end give an
    // empty name.
    if (ATag < 1 || size_t(ATag) > FColumnNames.size())
        return {};
    return ColumnDisplayName(FColumnNames[size_t(ATag - 1)]);
}

void TQuickSearchPanel::UpdateTextHint()
{
    const QString sName = FColumnId == 0 ? QString() : ColumnName(FColumnId);
    // A column without a name falls back to the plain hint.
    m_oEdit->setPlaceholderText(sName.isEmpty() ? PanelText("Search") : PanelText("Search in \"%1\"").arg(sName));
}

void TQuickSearchPanel::UpdateClearButton()
{
    m_oEdit->Buttons()[1]->SetVisible(!m_oEdit->text().isEmpty());
}

void TQuickSearchPanel::FireEditChange()
{
    if (OnEditChange)
        OnEditChange(this);
}

void TQuickSearchPanel::EditChanged()
{
    if (g_nLockCtrlEvents > 0)
        return;
    UpdateClearButton();
    // Starting a running timer begins the wait anew: keystrokes at 0, 300 and 600 ms give a single
    // search at 1100 ms.
    m_oInputTimer.start();
    m_fInputTimer = m_oInputTimer.isActive();
}

void TQuickSearchPanel::InputTimerFired()
{
    // Cleared before the event, so a handler that asks InputTimerActive gets false.
    m_fInputTimer = false;
    FireEditChange();
}

void TQuickSearchPanel::ClearClicked()
{
    // SetSearchText is silent, so the event has to be raised here.
    SetSearchText(QString());
    FireEditChange();
}

bool TQuickSearchPanel::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched != m_oEdit || AEvent->type() != QEvent::KeyPress)
        return QWidget::eventFilter(AWatched, AEvent);
    const auto* key = static_cast<QKeyEvent*>(AEvent);
    // Other modifiers are masked out, above all the keypad one, which would otherwise keep the
    // numeric pad's Enter from matching.
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods != Qt::NoModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter reports only a change still waiting for the timer. With none pending the key is
        // swallowed without repeating the search.
        if (m_fInputTimer) {
            m_oInputTimer.stop();
            m_fInputTimer = false;
            FireEditChange();
        }
        return true;
    case Qt::Key_Escape:
        // Escape in an empty box is passed on, so it keeps its usual effect there.
        if (!m_oEdit->text().isEmpty()) {
            SetSearchText(QString());
            FireEditChange();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TQuickSearchPanel::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    CentreEdit(this, m_oEdit, 0);
}

void TQuickSearchPanel::InitSearchMenu()
{
    if (!m_pSearchMenu)
        return;
    // Without settings the two check marks stay as they are.
    if (g_pAppSettings) {
        m_pSearchMenu->CaseSensitiveItem()->setChecked(g_pAppSettings->m_fQSCaseSensitive);
        m_pSearchMenu->RegExItem()->setChecked(g_pAppSettings->m_fQSRegEx);
    }
    QMenu* columns = m_pSearchMenu->ColumnMenu();
    QAction* all = m_pSearchMenu->AllColumnsItem();
    // actions() returns its own list, so removing items from the menu does not disturb the loop.
    for (QAction* a : columns->actions())
        if (a != all) {
            columns->removeAction(a);
            a->deleteLater();
        }
    // The group of the previous filling goes; on the first call it is null, which delete accepts.
    // The new group is exclusive by default, so one column is checked at a time.
    delete all->actionGroup();
    auto* group = new QActionGroup(all);
    group->addAction(all);
    for (const TListColumn& c : FColumns) {
        // A column with tag 0 would be indistinguishable from "all", so it is not offered.
        if (c.m_nTag == 0)
            continue;
        QAction* item = columns->addAction(ColumnName(c.m_nTag));
        item->setCheckable(true);
        item->setChecked(c.m_nTag == FColumnId);
        item->setData(c.m_nTag);
        group->addAction(item);
        // The tag is captured by value because the loop's reference does not outlast the filling.
        connect(item, &QAction::triggered, this, [this, nTag = c.m_nTag] { ColumnChosen(nTag); });
    }
    all->setChecked(FColumnId == 0);
    // This item survives every refill, so without the disconnect its handlers would pile up,
    // including those of other panels sharing the menu. It drops every connection to the signal,
    // not just the panel's own.
    disconnect(all, &QAction::triggered, nullptr, nullptr);
    connect(all, &QAction::triggered, this, [this] { ColumnChosen(0); });
    // Called last, so the handler finds the menu complete and can still adjust it.
    if (OnInitSearchMenu)
        OnInitSearchMenu(this);
}

void TQuickSearchPanel::ColumnChosen(int ATag)
{
    // Choosing the current column again raises no event.
    if (ATag == FColumnId)
        return;
    // Stored before the event, so the handler reads the new column from ColumnId.
    FColumnId = ATag;
    UpdateTextHint();
    if (OnSelectColumn)
        OnSelectColumn(this);
}

// The edit keeps both callbacks until it is destroyed, so whatever they capture must last that
// long, and so must AGlyphs. Both are called without a test, and an empty std::function throws, so
// pass real ones.
void SetupSearchEdit(TToolEdit& AEdit, TImageList* AGlyphs, const QString& AClearHint, std::function<void()> AOnClear,
                     std::function<void(const QString&)> AOnEdited)
{
    AEdit.setPlaceholderText(PanelText("Search"));
    AEdit.SetImages(AGlyphs);
    AEdit.SetLeftButtonCount(1);
    TEditToolButton* glyph = AEdit.Buttons().Add();
    glyph->SetImageIndex(pgSearch);
    glyph->SetEnabled(false);
    glyph->SetVisible(true);
    TEditToolButton* clear = AEdit.Buttons().Add();
    clear->SetImageIndex(pgClear);
    clear->SetHint(AClearHint);
    clear->OnClick = [AOnClear = std::move(AOnClear)](QObject*) { AOnClear(); };
    // With the edit as context object as well as sender, the connection ends with it.
    QObject::connect(&AEdit, &QLineEdit::textChanged, &AEdit,
                     [AOnEdited = std::move(AOnEdited)](const QString& AText) {
                         if (g_nLockCtrlEvents == 0)
                             AOnEdited(AText);
                     });
}

// ---------------------------------------------------------------------------------------------
// TLastKeyPanel

TLastKeyPanel::TLastKeyPanel(QWidget* AOwner)
    : QWidget(AOwner), m_pImages(MakePanelGlyphs()), m_oEdit(new TToolEdit(this))
{
    setProperty(c_sToolTypeProperty, int(TMyToolType::mtCtrLastKey));
    setFixedWidth(136);
    m_oEdit->setReadOnly(true);
    m_oEdit->setToolTip(PanelText("Number of the last controller key"));
    QPalette pal = m_oEdit->palette();
    // The window colour as background marks the box as not editable.
    pal.setColor(QPalette::Base, palette().color(QPalette::Window));
    m_oEdit->setPalette(pal);
    m_oEdit->SetImages(m_pImages.get());
    m_oEdit->SetLeftButtonCount(1);
    TEditToolButton* lock = m_oEdit->Buttons().Add();
    lock->SetImageIndex(pgLock);
    lock->SetEnabled(false);
    lock->SetVisible(true);
    TEditToolButton* copy = m_oEdit->Buttons().Add();
    copy->SetImageIndex(pgCopy);
    copy->SetHint(PanelText("Copy to clipboard"));
    copy->SetVisible(true);
    // Copies the text as shown, thus in the format last given to SetLastKey.
    copy->OnClick = [this](QObject*) { QGuiApplication::clipboard()->setText(m_oEdit->text()); };
}

// The edit goes before the glyphs here too, for the same reason as in TQuickSearchPanel.
TLastKeyPanel::~TLastKeyPanel()
{
    delete m_oEdit;
}

void TLastKeyPanel::SetLastKey(const TKeyNum& AKey, TKeyNumFormat AFmt)
{
    m_oEdit->setText(AKey.ToString(AFmt));
}

void TLastKeyPanel::Reset()
{
    m_oEdit->clear();
}

void TLastKeyPanel::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    // The fixed width of 136 less 2 on each side leaves the edit 132.
    CentreEdit(this, m_oEdit, 2);
}

// ---------------------------------------------------------------------------------------------
// TMyToolBarHlpr

QWidget* TMyToolBarHlpr::ToolWidget(const QToolBar* AToolBar, int AIndex)
{
    // The index counts all actions, separators included, and matches what FindToolByType returns.
    const QList<QAction*> actions = AToolBar->actions();
    if (AIndex < 0 || AIndex >= actions.size())
        return nullptr;
    return AToolBar->widgetForAction(actions[AIndex]);
}

int TMyToolBarHlpr::FindToolByType(const QToolBar* AToolBar, TMyToolType AType, int AStart)
{
    const QList<QAction*> actions = AToolBar->actions();
    for (int i = std::max(AStart, 0); i < actions.size(); ++i) {
        const QWidget* w = AToolBar->widgetForAction(actions[i]);
        bool fOk = false;
        // fOk tells a widget without the property from one whose type is 0, as both convert to 0.
        const int nTag = w ? w->property(c_sToolTypeProperty).toInt(&fOk) : 0;
        if (fOk && nTag == int(AType))
            return i;
    }
    return -1;
}

void TMyToolBarHlpr::InitChilds(const QToolBar* AToolBar)
{
    // If there is no such tool, the index is -1, ToolWidget gives null and the cast keeps it null,
    // so the pointer is simply empty. The cast also gives null for a widget of another class
    // carrying the same type.
    m_pSearchPan = qobject_cast<TQuickSearchPanel*>(
        ToolWidget(AToolBar, FindToolByType(AToolBar, TMyToolType::mtQuickSearch)));
    m_pKeyPan =
        qobject_cast<TLastKeyPanel*>(ToolWidget(AToolBar, FindToolByType(AToolBar, TMyToolType::mtCtrLastKey)));
    // Handlers, columns or text given to the panels before this call are lost.
    ResetChilds();
}

int TMyToolBarHlpr::FindToolByType(const TMyToolBar* AToolBar, TMyToolType AType, int AStart)
{
    for (int i = std::max(AStart, 0); i < AToolBar->ItemCount(); ++i) {
        const QWidget* w = AToolBar->Item(i);
        bool fOk = false;
        const int nTag = w ? w->property(c_sToolTypeProperty).toInt(&fOk) : 0;
        if (fOk && nTag == int(AType))
            return i;
    }
    return -1;
}

QWidget* TMyToolBarHlpr::ToolWidget(const TMyToolBar* AToolBar, int AIndex)
{
    return AToolBar->Item(AIndex);
}

void TMyToolBarHlpr::InitChilds(const TMyToolBar* AToolBar)
{
    m_pSearchPan = qobject_cast<TQuickSearchPanel*>(
        ToolWidget(AToolBar, FindToolByType(AToolBar, TMyToolType::mtQuickSearch)));
    m_pKeyPan =
        qobject_cast<TLastKeyPanel*>(ToolWidget(AToolBar, FindToolByType(AToolBar, TMyToolType::mtCtrLastKey)));
    ResetChilds();
}

void TMyToolBarHlpr::ResetChilds()
{
    // Either pointer may be null: the tool bar lacks that panel, or the panel has since been
    // destroyed.
    if (m_pSearchPan)
        m_pSearchPan->Reset();
    if (m_pKeyPan)
        m_pKeyPan->Reset();
}

namespace {

bool TryFocus(QWidget* AEdit)
{
    // A disabled parent disables its children, so after Reset the search edit refuses the focus
    // until the page enables the panel again.
    if (!AEdit || !AEdit->isVisible() || !AEdit->isEnabled() || AEdit->focusPolicy() == Qt::NoFocus)
        return false;
    AEdit->setFocus(Qt::ShortcutFocusReason);
    return true;
}

} // namespace

bool TMyToolBarHlpr::TryGotoSearchPanel()
{
    // False tells the caller that the focus has not been moved, be it for want of a panel or
    // because the edit cannot take it.
    return m_pSearchPan && TryFocus(m_pSearchPan->Edit());
}

bool TMyToolBarHlpr::TryGotoLastKeyEdit()
{
    return m_pKeyPan && TryFocus(m_pKeyPan->Edit());
}
