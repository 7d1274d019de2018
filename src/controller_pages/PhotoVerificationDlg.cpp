/*
 * Shows the photo and details of one controller event in a non-modal window, with buttons to let
 * the person through, block or unblock the key and step among the events that pass the filter. The
 * monitor page supplies the event list, the controller and the link; m_oPanel keeps the position
 * in that list, and UpdatePanel draws it. The page has to be set with SetMonitorPage before
 * anything can be drawn. New events, navigation, menu commands and change notices all end in
 * UpdatePanel or, where the photo and table stay the same, in UpdatePanelButtons. The settings
 * object supplies the filter, table layout and auto-hide time, and most uses of it allow for its
 * absence.
 */
#include "controller_pages/PhotoVerificationDlg.h"

#include "app/uAppHelp.h"
#include "controller_pages/PVPanelDlg.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDateTimeFormat.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesCtrInfo.h"
#include "ui_kit/uButtonImages.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The least height of the photo area when it is shown again.
constexpr int kMinPhotoTop = 200;
// The items of the window menu before the parameter items.
constexpr int kFixedMenuItems = 7;

} // namespace

TfmPhotoVerificationDlg::TfmPhotoVerificationDlg(QWidget* AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("fmPhotoVerificationDlg"));
    setWindowTitle(tr("Photo verification"));
    setModal(false);
    resize(583, 583);
    // The navigation buttons take their icons from this list, so it must exist before
    // CreateControls.
    m_oButtonImgs = MakeButtonImgs();
    CreateControls();
    CreateMenu();
    // Single-shot: when the auto-hide time runs out the window closes once, and the next show or
    // event starts the timer again.
    timerClose = new QTimer(this);
    timerClose->setObjectName(QStringLiteral("timerClose"));
    timerClose->setSingleShot(true);
    connect(timerClose, &QTimer::timeout, this, &QDialog::close);
    InstallHelpKey(this, HelpContext::hcPhotoVerification);
    if (g_pAppSettings != nullptr)
        g_pAppSettings->AddNotifyHandler<&TfmPhotoVerificationDlg::SettingsChange>(this);
    ApplyDialogFont(this);
    RestoreFormState(this, TSavePosWin::spwPV);
}

// Both notifiers hold a pointer to this window, so it has to be taken off them before it goes. The
// controller info set last must still be alive here, or SetMonitorPage(nullptr) must have been
// called earlier.
TfmPhotoVerificationDlg::~TfmPhotoVerificationDlg()
{
    timerClose->stop();
    if (g_pAppSettings != nullptr)
        g_pAppSettings->RemoveNotifyHandler(this);
    if (m_pCtrI != nullptr)
        m_pCtrI->RemoveNotifyHandler(this);
    SaveFormState(this, TSavePosWin::spwPV);
}

void TfmPhotoVerificationDlg::CreateControls()
{
    imgPhoto = new QLabel(this);
    imgPhoto->setObjectName(QStringLiteral("img1"));
    imgPhoto->setAlignment(Qt::AlignCenter);
    // With the ignored policy and a tiny minimum, the layout alone sets the size of this label.
    // Otherwise a large picture would push the window wider and keep it from being made smaller.
    imgPhoto->setMinimumSize(1, 1);
    imgPhoto->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    imgPhoto->setFrameShape(QFrame::StyledPanel);

    grid1 = new QTableWidget(0, 2, this);
    grid1->setObjectName(QStringLiteral("grid1"));
    grid1->horizontalHeader()->hide();
    grid1->verticalHeader()->hide();
    // Scroll bars can be off because FillTable gives the table the exact height of its rows and
    // FitValueColumn fits its width.
    grid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid1->setSelectionMode(QAbstractItemView::NoSelection);
    grid1->setFocusPolicy(Qt::NoFocus);
    grid1->setTextElideMode(Qt::ElideRight);
    grid1->setWordWrap(false);
    grid1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto button = [this](const char* AName, const QString& ACaption) {
        auto* b = new QPushButton(ACaption, this);
        b->setObjectName(QLatin1String(AName));
        b->setEnabled(false);
        // Push buttons in a QDialog are auto-default, so without this Enter could press one of
        // them and open the door or block a key.
        b->setAutoDefault(false);
        return b;
    };
    btnOpen1 = button("btnOpen1", tr("Let"));
    btnBlock1 = button("btnBlock1", tr("Block"));
    btnUnblock1 = button("btnUnblock1", tr("Unblock"));
    connect(btnOpen1, &QPushButton::clicked, this, &TfmPhotoVerificationDlg::DoLet);
    connect(btnBlock1, &QPushButton::clicked, this, [this] { DoBlock(true); });
    connect(btnUnblock1, &QPushButton::clicked, this, [this] { DoBlock(false); });

    auto navButton = [this](const char* AName, int AImage, QMenu*& VMenu) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(AName));
        b->setIcon(QIcon(m_oButtonImgs->Image(AImage)));
        b->setEnabled(false);
        // The menu stays empty until it is about to open; it is handed back through VMenu so that
        // the caller can connect the handler that fills it.
        VMenu = new QMenu(b);
        b->setMenu(VMenu);
        // A click on the button moves one step, while its arrow opens the list of events to jump
        // to.
        b->setPopupMode(QToolButton::MenuButtonPopup);
        return b;
    };
    btnBack1 = navButton("btnBack1", kButtonImgBack, menuPrev);
    btnNext1 = navButton("btnNext1", kButtonImgNext, menuNext);
    btnBack1->setToolTip(tr("Back"));
    btnNext1->setToolTip(tr("Next"));
    connect(btnBack1, &QToolButton::clicked, this, &TfmPhotoVerificationDlg::DoBack);
    connect(btnNext1, &QToolButton::clicked, this, &TfmPhotoVerificationDlg::DoNext);
    connect(menuPrev, &QMenu::aboutToShow, this, &TfmPhotoVerificationDlg::PrevMenuPopup);
    connect(menuNext, &QMenu::aboutToShow, this, &TfmPhotoVerificationDlg::NextMenuPopup);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOpen1);
    buttons->addWidget(btnBlock1);
    buttons->addWidget(btnUnblock1);
    buttons->addStretch(1);
    buttons->addWidget(btnBack1);
    buttons->addWidget(btnNext1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(imgPhoto, 1);
    layout->addWidget(grid1);
    layout->addLayout(buttons);
}

void TfmPhotoVerificationDlg::CreateMenu()
{
    // The entries added here, separators included, must number kFixedMenuItems: two settings
    // items, a separator, auto hide, a separator and two view items make 7. UpdateParamMenu
    // deletes whatever stands from that index on.
    menuPV = new QMenu(this);
    menuPV->setObjectName(QStringLiteral("menuPV"));
    miPanelSettings = menuPV->addAction(tr("Panel settings..."), this, [this] { DoPanelSettings(); });
    miPVSettings = menuPV->addAction(tr("Photo verification settings..."), this, [this] { DoPVSettings(); });
    menuPV->addSeparator();
    miAutoHide = menuPV->addAction(tr("Auto hide"), this, &TfmPhotoVerificationDlg::ToggleAutoHide);
    menuPV->addSeparator();
    miShowPhoto = menuPV->addAction(tr("Show photo"), this, &TfmPhotoVerificationDlg::ToggleShowPhoto);
    miShowTableHeader =
        menuPV->addAction(tr("Show table header"), this, &TfmPhotoVerificationDlg::ToggleTableHeader);
    for (QAction* a : {miAutoHide, miShowPhoto, miShowTableHeader})
        a->setCheckable(true);
    // The marks are read from the settings at each opening, so a toggle command need not set them
    // itself.
    connect(menuPV, &QMenu::aboutToShow, this, &TfmPhotoVerificationDlg::UpdateMenuChecks);
    UpdateParamMenu();
}

// Replaces the source of events; null detaches the window. The handler is taken off the old
// controller before the pointer changes, as afterwards it could not be reached. Nothing is redrawn
// here: that waits for the next show, event or notice.
void TfmPhotoVerificationDlg::SetMonitorPage(IPVMonitorPage* APage)
{
    if (m_pCtrI != nullptr)
        m_pCtrI->RemoveNotifyHandler(this);
    m_pMonitorPage = APage;
    m_pCtrI = APage != nullptr ? APage->PVCtrInfo() : nullptr;
    if (m_pCtrI != nullptr)
        m_pCtrI->AddNotifyHandler<&TfmPhotoVerificationDlg::CtrRecordChange>(this);
}

const TMonEventList& TfmPhotoVerificationDlg::Entries() const
{
    // The result is a reference, so the empty list has to outlive the call.
    static const TMonEventList s_aNone;
    return m_pMonitorPage != nullptr ? m_pMonitorPage->PVMonEvents() : s_aNone;
}

TPVFilter TfmPhotoVerificationDlg::Filter() const
{
    // Built from the settings on each call, so a changed filter applies at the next use. Panel 0
    // is the one DoPanelSettings edits.
    return g_pAppSettings != nullptr ? TPVFilter::FromSettings(*g_pAppSettings, 0) : TPVFilter();
}

void TfmPhotoVerificationDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // Restoring a minimised window keeps the event the user was looking at.
    if (AEvent->spontaneous())
        return;
    // The event is chosen first, since UpdatePanel draws whatever m_oPanel holds.
    m_oPanel.ShowNewestIfAny(Entries(), Filter());
    UpdateParamMenu();
    UpdatePanel(true);
    UpdateAutoHideTimer();
}

void TfmPhotoVerificationDlg::NewEvents(int ACount)
{
    if (ACount <= 0)
        return;
    // The panel is redrawn when m_oPanel reports a change; otherwise the picture and the table
    // stay as they are.
    if (m_oPanel.NewEvents(Entries(), Filter(), ACount))
        UpdatePanel(false);
    // Not tied to the result above: an arrival that leaves the panel unchanged also gives the
    // window its full time again. The value goes to QTimer as milliseconds.
    if (g_pAppSettings != nullptr && g_pAppSettings->m_fPvAutoHide) {
        timerClose->stop();
        timerClose->start(int(g_pAppSettings->m_nPvHideTO));
    }
}

// ---- the panel's view ----

void TfmPhotoVerificationDlg::UpdatePanel(bool AReinit)
{
    // The view, the table values and the button states all need the controller info.
    if (m_pCtrI == nullptr)
        return;
    const TPVEventView oView = TPVEventView::Make(*m_pCtrI, m_oPanel.HasEvent(), m_oPanel.Event());
    // Visibility comes before the photo, because the picture is scaled to the size of its label.
    // AReinit reaches only the table: true rebuilds its rows, false replaces just the values.
    UpdatePhotoVisible();
    UpdatePhoto(oView);
    FillTable(oView, AReinit);
    UpdatePanelButtons();
}

void TfmPhotoVerificationDlg::UpdatePhoto(const TPVEventView& AView)
{
    if (m_pMovie != nullptr) {
        // The label lets go of the movie before the movie is deleted.
        imgPhoto->setMovie(nullptr);
        delete std::exchange(m_pMovie, nullptr);
    }
    imgPhoto->clear();
    const bool fShow = g_pAppSettings == nullptr || g_pAppSettings->m_fPvShowPhoto;
    const TPVPhoto oPhoto = LoadPVPhoto(AView.pEmployee, fShow);
    m_oPhoto = oPhoto.oImage;
    m_sPhotoText = oPhoto.sText;
    // Without a picture the label shows the text that came with the result instead, and nothing
    // needs scaling.
    if (m_oPhoto.isNull()) {
        imgPhoto->setText(m_sPhotoText);
        return;
    }
    if (oPhoto.fAnimated) {
        // m_oPhoto stays set for an animation too: its size gives the proportions for scaling the
        // frames.
        m_pMovie = new QMovie(oPhoto.sFile, QByteArray(), this);
        imgPhoto->setMovie(m_pMovie);
        m_pMovie->start();
    }
    // Scales the new picture to the label at once, without waiting for a real resize; null marks
    // the call as such.
    resizeEvent(nullptr);
}

void TfmPhotoVerificationDlg::UpdatePhotoVisible()
{
    const bool fShow = g_pAppSettings == nullptr || g_pAppSettings->m_fPvShowPhoto;
    // When the photo comes back, the window grows so that the table can sit at least 200 pixels
    // down. With the table at y = 4 and a height of 583, the new height is 583 + 200 - 4 = 779.
    // This must precede setVisible, because isHidden is what tells that the photo is coming back.
    // Hiding the photo does not shrink the window.
    if (fShow && imgPhoto->isHidden() && isVisible() && grid1->y() < kMinPhotoTop)
        resize(width(), height() + kMinPhotoTop - grid1->y());
    imgPhoto->setVisible(fShow);
}

void TfmPhotoVerificationDlg::FillTable(const TPVEventView& AView, bool AReinit)
{
    const std::vector<int> aParams = g_pAppSettings != nullptr
                                         ? PVShownParams(g_pAppSettings->m_aPVTblParsOrder,
                                                         g_pAppSettings->m_nPVTblHidePars)
                                         : PVShownParams({0, 1, 2, 3, 4, 5, 6, 7, 8}, {});
    // The header is an ordinary first row, so parameter i stands in row nFixed + i: with the
    // header on, i = 2 is row 3.
    const int nFixed = g_pAppSettings != nullptr && g_pAppSettings->m_fPVTblHeader ? 1 : 0;
    // Any change to the shown parameters, the header or the font needs this branch. The loop at
    // the end relies on the row count set here and writes values alone.
    if (AReinit) {
        if (g_pAppSettings != nullptr) {
            TAppThemeFont oFont;
            g_pAppSettings->GetElementFont(TAppFontElementId::afeTablePV, oFont, true);
            QFont font = this->font();
            // An empty name or a size of 0 keeps the dialog's own font setting.
            if (!oFont.m_sFontName.isEmpty())
                font.setFamily(oFont.m_sFontName);
            if (oFont.m_nFontSize > 0)
                font.setPointSize(oFont.m_nFontSize);
            grid1->setFont(font);
        }
        grid1->clearContents();
        grid1->setRowCount(nFixed + int(aParams.size()));
        const QColor fixedColor = palette().color(QPalette::Button);
        auto fixedItem = [&](const QString& AText, Qt::Alignment AAlign) {
            auto* item = new QTableWidgetItem(AText);
            item->setBackground(fixedColor);
            item->setData(Qt::TextAlignmentRole, QVariant::fromValue(Qt::Alignment(AAlign | Qt::AlignVCenter)));
            return item;
        };
        if (nFixed != 0) {
            grid1->setItem(0, 0, fixedItem(tr("Parameter"), Qt::AlignRight));
            grid1->setItem(0, 1, fixedItem(tr("Value"), Qt::AlignLeft));
        }
        const QFontMetrics fm(grid1->font());
        int nWidth = 10;
        for (size_t i = 0; i < aParams.size(); ++i) {
            const QString s = PVParamName(aParams[i]) + QLatin1Char(':');
            grid1->setItem(nFixed + int(i), 0, fixedItem(s, Qt::AlignRight));
            nWidth = std::max(nWidth, fm.horizontalAdvance(s));
        }
        // The cell's own margins come on top of the text and its 4 pixels.
        const int nColWidth = nWidth + 4 + 2 * (grid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 4);
        // For a text width of 100 and a style margin of 2 the column is 100 + 4 + 2 * (2 + 4) =
        // 116. The value column takes the rest, so it is fitted again when this width changes.
        if (grid1->columnWidth(0) != nColWidth) {
            grid1->setColumnWidth(0, nColWidth);
            PostFitValueColumn();
        }
        const int nRowHeight = fm.height() + 4;
        grid1->verticalHeader()->setDefaultSectionSize(nRowHeight);
        // The default minimum of the style could be higher than a row in a small font and would
        // override the height set below.
        grid1->verticalHeader()->setMinimumSectionSize(1);
        for (int r = 0; r < grid1->rowCount(); ++r)
            grid1->setRowHeight(r, nRowHeight);
        // The fixed height shows every row without scrolling. Ten rows of 20 pixels with grid
        // lines and a frame of 1 make 10 * 21 + 2 = 212.
        grid1->setFixedHeight(grid1->rowCount() * (nRowHeight + (grid1->showGrid() ? 1 : 0)) +
                              2 * grid1->frameWidth());
    }
    for (size_t i = 0; i < aParams.size(); ++i) {
        auto* item = new QTableWidgetItem(AView.Value(*m_pCtrI, aParams[i]));
        item->setData(Qt::TextAlignmentRole, QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)));
        // The table owns its items and deletes the one replaced here.
        grid1->setItem(nFixed + int(i), 1, item);
    }
}

void TfmPhotoVerificationDlg::UpdatePanelButtons()
{
    // Without a page the controller counts as off; without controller info the three door and key
    // buttons take the default state. Back and Next depend on m_oPanel alone.
    const bool fOn = m_pMonitorPage != nullptr && m_pMonitorPage->PVCtrOn();
    const TPVButtons b = m_pCtrI != nullptr ? PVButtonState(*m_pCtrI, fOn, m_oPanel.HasEvent(), m_oPanel.Event())
                                            : TPVButtons();
    btnOpen1->setEnabled(b.fLet);
    btnBlock1->setEnabled(b.fBlock);
    btnUnblock1->setEnabled(b.fUnblock);
    btnBack1->setEnabled(m_oPanel.BackEnabled());
    btnNext1->setEnabled(m_oPanel.NextEnabled());
}

// Several requests before the event loop runs again lead to one fit. The queued call lets the
// table reach its final width first.
void TfmPhotoVerificationDlg::PostFitValueColumn()
{
    if (m_fFitPending)
        return;
    m_fFitPending = true;
    QMetaObject::invokeMethod(this, &TfmPhotoVerificationDlg::FitValueColumn, Qt::QueuedConnection);
}

void TfmPhotoVerificationDlg::FitValueColumn()
{
    m_fFitPending = false;
    // A name column wider than the table leaves 0, not a negative width: 100 - 116 becomes 0.
    grid1->setColumnWidth(1, std::max(grid1->viewport()->width() - grid1->columnWidth(0), 0));
}

// Also called directly with null, from UpdatePhoto and event, to scale the picture again; the base
// class gets real events alone.
void TfmPhotoVerificationDlg::resizeEvent(QResizeEvent* AEvent)
{
    if (AEvent != nullptr)
        QDialog::resizeEvent(AEvent);
    PostFitValueColumn();
    if (m_oPhoto.isNull())
        return;
    // Scaling starts from the full picture each time, so repeated resizing does not blur it. A 400
    // x 300 picture in a 200 x 200 label becomes 200 x 150.
    const QSize size = m_oPhoto.size().scaled(imgPhoto->contentsRect().size(), Qt::KeepAspectRatio);
    if (m_pMovie != nullptr)
        m_pMovie->setScaledSize(size);
    else
        imgPhoto->setPixmap(QPixmap::fromImage(m_oPhoto.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool TfmPhotoVerificationDlg::event(QEvent* AEvent)
{
    // The photo area gets its size from the layout after the window's own resize.
    if (AEvent->type() == QEvent::LayoutRequest) {
        // The base class goes first, so that the layout has placed the label before its size is
        // read.
        const bool r = QDialog::event(AEvent);
        resizeEvent(nullptr);
        return r;
    }
    return QDialog::event(AEvent);
}

// Gives each row as name, space and value. The header row, when shown, is included, and a missing
// cell counts as empty text.
QStringList TfmPhotoVerificationDlg::TableRows() const
{
    QStringList a;
    for (int r = 0; r < grid1->rowCount(); ++r) {
        const QTableWidgetItem* n = grid1->item(r, 0);
        const QTableWidgetItem* v = grid1->item(r, 1);
        a << (n != nullptr ? n->text().trimmed() : QString()) + QLatin1Char(' ') + (v != nullptr ? v->text() : QString());
    }
    return a;
}

QString TfmPhotoVerificationDlg::PhotoText() const
{
    // Empty while a picture is shown, even if the loaded result had a text too.
    return m_oPhoto.isNull() ? m_sPhotoText : QString();
}

bool TfmPhotoVerificationDlg::PhotoShown() const
{
    return !m_oPhoto.isNull();
}

bool TfmPhotoVerificationDlg::PhotoAnimated() const
{
    return m_pMovie != nullptr;
}

// ---- buttons and navigation ----

void TfmPhotoVerificationDlg::DoLet()
{
    // The door is opened in the direction of the event on display: true is passed for a way out,
    // false for anything else.
    if (m_pMonitorPage != nullptr && m_pMonitorPage->PVLink().Exists())
        m_pMonitorPage->PVOpenDoor(m_oPanel.Event().GetDirect() == TPassageDirection::pdOut);
}

void TfmPhotoVerificationDlg::DoBlock(bool ABlocked)
{
    if (m_pMonitorPage == nullptr || m_pCtrI == nullptr || !m_oPanel.HasEvent())
        return;
    const TCtrEvent& e = m_oPanel.Event();
    // An event without a key number has no key to block.
    if (e.m_rKey.m_rKeyNum.GetLength() == 0)
        return;
    // Bank 1 stays 1 and any other value counts as bank 0, so 2 gives 0.
    const uint8_t nBank = e.m_nKeyBankN == 1 ? 1 : 0;
    const TCtrLink oLink = m_pMonitorPage->PVLink();
    TCtrParamItems rKeyCells = oLink.ParamItems(ParamGroupBit(TCtrParamKind::ctrpKeys));
    // The cells to write are collected only if the link exists. When PVBlockKey returns true they
    // go to the page for writing, and the buttons are refreshed because Block and Unblock may have
    // changed.
    if (PVBlockKey(*m_pCtrI, oLink.Exists() ? &rKeyCells : nullptr, nBank, e.m_nKeyIdx, e.m_rKey.m_rKeyNum, ABlocked)) {
        m_pMonitorPage->StartWriteKeys(rKeyCells);
        UpdatePanelButtons();
    }
}

void TfmPhotoVerificationDlg::DoBack()
{
    // The entries and the filter are read anew for the step, and a step that finds nothing leaves
    // the panel as it was.
    if (m_oPanel.Back(Entries(), Filter()))
        UpdatePanel(false);
}

void TfmPhotoVerificationDlg::DoNext()
{
    if (m_oPanel.Next(Entries(), Filter()))
        UpdatePanel(false);
}

// AItem counts from 1, as FillNavMenu numbers the menu entries.
void TfmPhotoVerificationDlg::DoBackItem(int AItem)
{
    if (m_oPanel.GoBack(Entries(), Filter(), AItem))
        UpdatePanel(false);
}

void TfmPhotoVerificationDlg::DoNextItem(int AItem)
{
    if (m_oPanel.GoNext(Entries(), Filter(), AItem))
        UpdatePanel(false);
}

void TfmPhotoVerificationDlg::PrevMenuPopup()
{
    FillNavMenu(menuPrev, m_oPanel.PrevMatches(Entries(), Filter()), false);
}

void TfmPhotoVerificationDlg::NextMenuPopup()
{
    FillNavMenu(menuNext, m_oPanel.NextMatches(Entries(), Filter()), true);
}

// Rebuilds the menu at each opening, since events may have come in or the filter may have changed
// since the last one. AIndexes holds positions in Entries().
void TfmPhotoVerificationDlg::FillNavMenu(QMenu* AMenu, const std::vector<int>& AIndexes, bool ANext)
{
    AMenu->clear();
    const TMonEventList& aEntries = Entries();
    for (size_t n = 0; n < AIndexes.size(); ++n) {
        // An entry that is no controller event gives null; it then has no time and is shown as a
        // blank item, so the numbering still matches AIndexes.
        const TMonCtrEvent* p = AsCtrEvent(*aEntries[size_t(AIndexes[n])]);
        const TDateTime dt = p != nullptr ? p->m_rInfo.m_dtDateTime : 0;
        const int nItem = int(n) + 1;
        // The number and direction are captured by value, because the action runs after this loop
        // has ended: the entry at n = 0 calls with 1.
        AMenu->addAction(dt == 0 ? QStringLiteral(" ") : DateTimeToStr(dt), this,
                         [this, nItem, ANext] { ANext ? DoNextItem(nItem) : DoBackItem(nItem); });
    }
}

// ---- the window menu ----

void TfmPhotoVerificationDlg::contextMenuEvent(QContextMenuEvent* AEvent)
{
    // The window must not close under its open menu. exec returns when the menu is done, and the
    // auto-hide time then starts from the beginning.
    timerClose->stop();
    menuPV->exec(AEvent->globalPos());
    UpdateAutoHideTimer();
}

void TfmPhotoVerificationDlg::UpdateMenuChecks()
{
    if (g_pAppSettings == nullptr)
        return;
    miAutoHide->setChecked(g_pAppSettings->m_fPvAutoHide);
    miShowPhoto->setChecked(g_pAppSettings->m_fPvShowPhoto);
    miShowTableHeader->setChecked(g_pAppSettings->m_fPVTblHeader);
    miPVSettings->setEnabled(m_pMonitorPage != nullptr && m_pMonitorPage->PVHost().CanShowSettingsDlg());
    const QList<QAction*> items = menuPV->actions();
    // Index 7 is the separator that UpdateParamMenu adds, so the parameter items start at 8. The
    // settings keep the hidden parameters, hence the negation: a mark means shown.
    for (int i = kFixedMenuItems + 1; i < items.size(); ++i)
        items[i]->setChecked(!g_pAppSettings->m_nPVTblHidePars.Contains(TPVTblParam(items[i]->data().toInt())));
}

void TfmPhotoVerificationDlg::UpdateParamMenu()
{
    // A copy of the action list, so removing actions from the menu does not disturb the loop.
    const QList<QAction*> items = menuPV->actions();
    for (int i = kFixedMenuItems; i < items.size(); ++i) {
        menuPV->removeAction(items[i]);
        delete items[i];
    }
    menuPV->addSeparator();
    for (int n = 0; n < PVTblParamCount; ++n) {
        QAction* a = menuPV->addAction(PVParamName(n), this, [this, n] { ToggleParam(n); });
        // The parameter number travels with the action, so UpdateMenuChecks does not have to work
        // it out from the position.
        a->setData(n);
        a->setCheckable(true);
    }
    // The new actions start without a mark.
    UpdateMenuChecks();
}

void TfmPhotoVerificationDlg::ToggleAutoHide()
{
    if (g_pAppSettings == nullptr)
        return;
    g_pAppSettings->m_fPvAutoHide = !g_pAppSettings->m_fPvAutoHide;
    g_pAppSettings->SetModifiedFlag(true);
    UpdateAutoHideTimer();
}

void TfmPhotoVerificationDlg::ToggleShowPhoto()
{
    if (g_pAppSettings == nullptr)
        return;
    g_pAppSettings->m_fPvShowPhoto = !g_pAppSettings->m_fPvShowPhoto;
    g_pAppSettings->SetModifiedFlag(true);
    // The table keeps its rows, so there is no need to rebuild it; the photo is loaded again or
    // dropped.
    UpdatePanel(false);
}

void TfmPhotoVerificationDlg::ToggleTableHeader()
{
    if (g_pAppSettings == nullptr)
        return;
    g_pAppSettings->m_fPVTblHeader = !g_pAppSettings->m_fPVTblHeader;
    g_pAppSettings->SetModifiedFlag(true);
    // The header adds or removes a row, which takes a full rebuild.
    UpdatePanel(true);
}

void TfmPhotoVerificationDlg::ToggleParam(int AParam)
{
    if (g_pAppSettings == nullptr || AParam < 0 || AParam >= PVTblParamCount)
        return;
    // The set holds what is hidden, so excluding a parameter from it shows it again.
    TPVTblParams& r = g_pAppSettings->m_nPVTblHidePars;
    if (r.Contains(TPVTblParam(AParam)))
        r.Exclude(TPVTblParam(AParam));
    else
        r.Include(TPVTblParam(AParam));
    g_pAppSettings->SetModifiedFlag(true);
    UpdatePanel(true);
}

bool TfmPhotoVerificationDlg::DoPanelSettings()
{
    if (g_pAppSettings == nullptr)
        return false;
    // Keeps the window from closing while its modal child is open; the full time starts again
    // afterwards.
    timerClose->stop();
    TPVPanelSettings& rPanel = g_pAppSettings->m_aPVPanels[0];
    bool fChanged = false;
    {
        TfmPVPanelDlg oDlg(this);
        // The dialog gets copies of the masks, so cancelling leaves the settings alone. OK without
        // a difference does not mark them as modified either, and the result is true just for a
        // real change.
        oDlg.Data().m_nEventMask = rPanel.m_nEventMask;
        oDlg.Data().m_nDirectMask = rPanel.m_nDirectMask;
        if (ExecModalForm(oDlg) == QDialog::Accepted &&
            (oDlg.Data().m_nEventMask != rPanel.m_nEventMask || oDlg.Data().m_nDirectMask != rPanel.m_nDirectMask)) {
            rPanel.m_nEventMask = oDlg.Data().m_nEventMask;
            rPanel.m_nDirectMask = oDlg.Data().m_nDirectMask;
            g_pAppSettings->SetModifiedFlag(true);
            fChanged = true;
        }
    }
    UpdateAutoHideTimer();
    return fChanged;
}

void TfmPhotoVerificationDlg::DoPVSettings()
{
    if (m_pMonitorPage != nullptr)
        m_pMonitorPage->PVHost().ShowSettingsDlg(11, 0);
}

// Starting a running timer restarts it, so each call grants the full time again.
void TfmPhotoVerificationDlg::UpdateAutoHideTimer()
{
    if (g_pAppSettings != nullptr && g_pAppSettings->m_fPvAutoHide)
        timerClose->start(int(g_pAppSettings->m_nPvHideTO));
    else
        timerClose->stop();
}

// ---- notifications ----

void TfmPhotoVerificationDlg::SettingsChange(TSimpleNotifier*)
{
    // Notices about settings outside photo verification are ignored.
    if (!g_pAppSettings->U().m_nFlags.Contains(TAppSettings::TAppSetUFlag::asufPV))
        return;
    // The filter may have changed, so the event on display is chosen again before drawing. The
    // table is rebuilt as well, because its font, header or parameters may be what changed.
    m_oPanel.ShowNewest(Entries(), Filter());
    UpdatePanel(true);
    UpdateParamMenu();
    UpdateAutoHideTimer();
}

void TfmPhotoVerificationDlg::CtrRecordChange(TSimpleNotifier*)
{
    using F = TCtrIUFlag;
    // A change of keys can alter both the details and the buttons, and UpdatePanel covers the two.
    // Controller flags and bank size matter here for the buttons alone.
    const TCtrIUFlags u = m_pCtrI->m_nU;
    if (u.Contains(F::ciufKeys))
        UpdatePanel(false);
    else if (u.Contains(F::ciufCtrFlags) || u.Contains(F::ciufBankSize))
        UpdatePanelButtons();
}
