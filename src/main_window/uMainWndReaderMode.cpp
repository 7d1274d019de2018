// Reader mode and the desktop readers: the mode actions and menu, the one desktop reader that mode
// and settings call for (a serial reader thread or a smart-card reader), the list of smart-card
// readers, and what the readers' threads post.
#include "main_window/uMainWnd.h"

#include "app/uApp.h"
#include "devices/uCcidConnection.h"
#include "devices/uDeskReaderThread.h"
#include "foundation/uAppSettings.h"
#include "foundation/uReturnCodes.h"
#include "foundation/uUpdateBracket.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainToolBars.h"
#include "main_window/uReaderModeLogic.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uCardTaker.h"
#include "ui_kit/uDocTabData.h"
#include "ui_kit/uMyToolBar.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>

namespace {

constexpr TReaderMode c_aRdModes[] = {TReaderMode::rmSearch, TReaderMode::rmAdd, TReaderMode::rmRemove,
                                      TReaderMode::rmUpdate};

// Works by offset, so the four action kinds must stand in the same order as the reader modes from
// rmSearch on. Reordering or inserting in just one of the enumerations would tie the buttons to
// the wrong modes.
TMyActionKind RdModeActionKind(TReaderMode AMode)
{
    return static_cast<TMyActionKind>(int(TMyActionKind::maRdModeSearch) + int(AMode) - int(TReaderMode::rmSearch));
}

// Gives "COM3, model", or just the port as long as the model has no name.
QString ReaderText(const QString& APort, TRdModel AModel)
{
    const QString model = RdModelToStr(AModel);
    return model.isEmpty() ? APort : APort + QStringLiteral(", ") + model;
}

} // namespace

// Sets up the mode actions and the one menu that the five reader-mode tools share. The actions and
// tool bars must exist already. The handlers keep a reference to the settings object, so that
// object has to outlive them; they only change settings, and UpdateReaderMode does the work on the
// reader itself.
void TfmMain::CreateReaderMode()
{
    TAppSettings& s = *g_pAppSettings;
    // The first function runs when the action is used, the second refreshes its state from the
    // settings. The check mark thus follows the settings and not the click.
    m_pActions->SetOwnAction(
        TMyActionKind::maReaderMode, [&s](QAction*) { ToggleReaderMode(s); },
        [&s](QAction* AAction) {
            AAction->setEnabled(true);
            AAction->setCheckable(true);
            AAction->setChecked(s.m_fReaderModeOn);
        });
    for (TReaderMode mode : c_aRdModes)
        m_pActions->SetOwnAction(
            RdModeActionKind(mode), [&s, mode](QAction*) { PressRdMode(s, mode); },
            [&s, mode](QAction* AAction) {
                AAction->setEnabled(true);
                AAction->setCheckable(true);
                AAction->setChecked(s.m_fReaderModeOn && s.m_nReaderMode == mode);
            });

    m_pRdModeMenu = new QMenu(this);
    m_pRdModeMenu->setObjectName(QStringLiteral("menuRdMode"));
    // The group makes "Inactive" and the four modes exclude one another, and menuRdModePopup also
    // uses membership in it to tell mode items from the others.
    auto* modes = new QActionGroup(m_pRdModeMenu);
    QAction* inactive = m_pRdModeMenu->addAction(tr("Inactive"), this, [&s] { s.SetReaderModeOn(false); });
    inactive->setObjectName(QStringLiteral("actRdModeInactive"));
    // The mode number is stored as the item's data, which menuRdModePopup compares with the
    // current mode.
    inactive->setData(int(TReaderMode::rmUndef));
    modes->addAction(inactive);
    for (TReaderMode mode : c_aRdModes) {
        QAction* item = m_pRdModeMenu->addAction(RdModeCaption(mode), this, [&s, mode] { ChooseRdMode(s, mode); });
        item->setData(int(mode));
        modes->addAction(item);
    }
    for (QAction* item : modes->actions())
        item->setCheckable(true);
    m_pRdModeMenu->addSeparator();
    m_pRdAutoSource = m_pRdModeMenu->addAction(tr("<Auto>"), this, [&s] { s.SetKeySource(TKeySourceType::ksAuto); });
    m_pRdCtrReader = m_pRdModeMenu->addAction(tr("Controller reader"), this,
                                              [&s] { s.SetKeySource(TKeySourceType::ksCtrReader); });
    m_pRdAutoDesk = m_pRdModeMenu->addAction(tr("<Auto Desktop Reader>"), this, [&s] { ChooseAutoDeskReader(s); });
    // These stay out of the group, since the key source is checked independently of the mode.
    for (QAction* item : {m_pRdAutoSource, m_pRdCtrReader, m_pRdAutoDesk})
        item->setCheckable(true);
    // An invisible item that marks where the reader items go. menuRdModePopup rebuilds everything
    // between it and the next separator, so the separator added below must stay, and no fixed item
    // may be put between the two.
    m_pRdReadersMark = m_pRdModeMenu->addAction(QStringLiteral("{Desktop readers}"));
    m_pRdReadersMark->setVisible(false);
    m_pRdModeMenu->addSeparator();
    connect(m_pRdModeMenu, &QMenu::aboutToShow, this, &TfmMain::menuRdModePopup);
    for (TMyToolType type : {TMyToolType::mtReaderMode, TMyToolType::mtRdModeSearch, TMyToolType::mtRdModeAdd,
                             TMyToolType::mtRdModeRemove, TMyToolType::mtRdModeUpdate})
        m_pToolBars->SetMyToolMenu(type, m_pRdModeMenu);
    UpdateMainToolBar(); // its reader-mode tools drop the menu down
}

// Runs just before the menu opens: it removes the reader items of the last time, inserts the
// current ones and sets all the check marks anew, as a click may have toggled a checkable item by
// itself.
void TfmMain::menuRdModePopup()
{
    const QList<QAction*> items = m_pRdModeMenu->actions();
    // The loop walks a copy of the list, so removing items does not shift the indexes.
    for (qsizetype i = items.indexOf(m_pRdReadersMark) + 1; i < items.size() && !items[i]->isSeparator(); ++i) {
        m_pRdModeMenu->removeAction(items[i]);
        delete items[i];
    }
    TAppSettings& s = *g_pAppSettings;
    const TRdMenuState state = RdMenuState(s, g_pDbDoc->m_oReaders, g_pApp->m_aCcidReaders);
    // The separator that closes the reader section. Inserting each item before it keeps the
    // readers in the order of the state's list; if it stayed null, Qt would append them at the end
    // of the menu.
    QAction* before = nullptr;
    for (qsizetype i = m_pRdModeMenu->actions().indexOf(m_pRdReadersMark) + 1; i < m_pRdModeMenu->actions().size(); ++i)
        if (m_pRdModeMenu->actions()[i]->isSeparator()) {
            before = m_pRdModeMenu->actions()[i];
            break;
        }
    for (const TRdMenuReaderItem& reader : state.m_aReaders) {
        auto* item = new QAction(reader.m_sCaption, m_pRdModeMenu);
        item->setCheckable(true);
        item->setChecked(reader.m_fChecked);
        item->setData(int(reader.m_nPortType));
        // Copied for the handler, because the state is local and gone by the time an item is
        // clicked.
        const TPortType type = reader.m_nPortType;
        const QString name = reader.m_sCaption;
        connect(item, &QAction::triggered, this, [&s, type, name] { ChooseDeskReader(s, type, name); });
        m_pRdModeMenu->insertAction(before, item);
    }
    m_pRdAutoSource->setChecked(state.m_fAutoSource);
    m_pRdCtrReader->setChecked(state.m_fCtrReader);
    m_pRdAutoDesk->setChecked(state.m_fAutoDeskReader);
    for (QAction* item : m_pRdModeMenu->actions())
        if (item->actionGroup() != nullptr)
            item->setChecked(item->data().toInt() == int(state.m_nMode));
}

// Brings the open reader in line with the settings, closing first and opening second, so that a
// change of port passes through both steps in one call. It returns false, with the error in VError
// if given, only when the desktop reader is the chosen key source and cannot be opened. With
// another source a failure is not reported and the result is true.
bool TfmMain::UpdateReaderMode(QString* VError)
{
    const TAppSettings& s = *g_pAppSettings;
    // 1. The mode's picture and name.
    const QIcon icon = m_pActions->OnLoadIcon ? m_pActions->OnLoadIcon(RdModeIconName(s.m_nReaderMode), 16) : QIcon();
    m_pActions->Action(TMyActionKind::maReaderMode)->setIcon(icon);
    if (QAction* tool = m_pToolBars->ToolAction(TMyToolType::mtReaderMode)) {
        tool->setIcon(icon);
        tool->setText(RdModeCaption(s.m_nReaderMode));
    }
    if (m_pTbMain->isVisible())
        m_pTbMain->PostStretchLayout();
    // 2, 3. The reader wanted, and the open one when it is no longer the one.
    const bool wanted = DeskReaderWanted(s);
    // With automatic choice any open reader may stay. A named one must match, ignoring case:
    // "com3" open and "COM3" set is the same port, while "COM4" set closes it.
    if (_UsbReaderOpened() &&
        (!wanted || (!IsAutoDeskReader(s.m_sDeskReader) && m_sRdPort.compare(s.m_sDeskReader, Qt::CaseInsensitive) != 0))) {
        // Put together before closing, which clears the port and the model.
        const QString text = ReaderText(m_sRdPort, m_nRdModel);
        _CloseUsbReader();
        g_pApp->AddAppMsg(TLogMsgType::lmInfo, QString(), tr("The desktop reader is disconnected (%1).").arg(text));
    }
    // 4. Opened when wanted.
    if (wanted != _UsbReaderOpened()) {
        // A reader that is not wanted has been closed above, so a difference here can only mean
        // wanted but not open.
        QString error;
        if (_TryOpenUsbReader(error)) {
            g_pApp->AddAppMsg(TLogMsgType::lmInfo, QString(),
                              tr("The desktop reader is connected (%1).").arg(ReaderText(m_sRdPort, m_nRdModel)));
        } else if (s.m_nKeySource == TKeySourceType::ksDeskReader) {
            g_pApp->AddAppMsg(TLogMsgType::lmError, QString(),
                              tr("Failed to connect to the desktop reader: %1").arg(error));
            if (VError)
                *VError = error;
            return false;
        }
    }
    return true;
}

// A serial reader counts as open as soon as its thread exists, even if the port has not answered
// yet; a smart-card reader counts by its handle, where 0 means none.
bool TfmMain::_UsbReaderOpened() const
{
    return m_oRd != nullptr || m_hCcidRdH != 0;
}

// Opens the reader picked by ChooseDeskReaderToOpen and records its port and model for the
// messages and for the comparison in UpdateReaderMode. On failure it returns false with a text in
// VErr; an empty name and an unknown port type both end in "Reader not found."
bool TfmMain::_TryOpenUsbReader(QString& VErr)
{
    const TAppSettings& s = *g_pAppSettings;
    const TDeskReaderChoice choice = ChooseDeskReaderToOpen(s, g_pDbDoc->m_oReaders, g_pApp->m_aCcidReaders);
    switch (choice.m_nPortType) {
    case TPortType::ptComPort:
        if (choice.m_sName.isEmpty())
            break;
        // Success here means only that the thread has been created. Whether the device answers is
        // learnt later, through tnkDeskRdConnect.
        if (!m_oRd) {
            TDeskReaderThread::TOptions options;
            options.m_nStopBits = s.m_nCvtStopBits;
            options.m_fZI100Mod = s.m_fZI100Mod;
            m_oRd = std::make_unique<TDeskReaderThread>(
                TPortType::ptComPort, choice.m_sName, false,
                TDeskReaderThread::PostTo(Handle(), TApp::tnkDeskRdConnect),
                TDeskReaderThread::PostTo(Handle(), TApp::tnkDeskRdCard), choice.m_nModel, choice.m_nSn,
                choice.m_nFwVersion, choice.m_dtFwBuild, options);
            m_sRdPort = choice.m_sName;
            m_nRdModel = choice.m_nModel;
        }
        return true;
    case TPortType::ptCCID: {
        // The handle shows that a reader is already open, and a second connection would overwrite
        // it.
        if (m_hCcidRdH != 0)
            return true;
        if (choice.m_sName.isEmpty())
            break;
        if (!m_oCcid)
            m_oCcid = std::make_unique<TCcidConnection>();
        uintptr_t handle = 0;
        if (m_oCcid->ConnectReader(choice.m_sName, TCcidConnection::PostReaderEventTo(Handle()), handle) && handle != 0) {
            m_hCcidRdH = handle;
            m_sRdPort = choice.m_sName;
            m_nRdModel = TRdModel::rmQ5MfCcid;
            return true;
        }
        m_oCcid->DisconnectReader(handle);
        VErr = ReturnCodeToText(E_FAIL);
        return false;
    }
    default:
        break;
    }
    VErr = tr("Reader not found.");
    return false;
}

// Closes whichever kind is open and does nothing harmful if none is. The m_oCcid object itself is
// kept, because it also watches the list of smart-card readers.
void TfmMain::_CloseUsbReader()
{
    m_oRd.reset(); // stops the thread
    if (m_hCcidRdH != 0 && m_oCcid)
        m_oCcid->DisconnectReader(m_hCcidRdH);
    m_hCcidRdH = 0;
    m_sRdPort.clear();
    m_nRdModel = TRdModel::rmModelUndef;
}

// Turns the watch for smart-card readers on or off to suit the settings and brings the list up to
// date. ANotify decides whether a change of the list is also announced by an update flag.
void TfmMain::UpdateScanReaders(bool ANotify)
{
    if (g_pAppSettings->m_nScanReaders.Contains(TReaderType::rCcidReader)) {
        // A missing library is logged and the rest still runs.
        QString sMissing;
        if (!TCcidConnection::OpenLibrary(sMissing))
            g_pApp->AddAppMsg(TLogMsgType::lmError, QString(), sMissing);
        if (!m_oCcid)
            m_oCcid = std::make_unique<TCcidConnection>();
        // The callback is set before detection starts, so the first change already has somewhere
        // to go.
        m_oCcid->SetOnRdListChange(TCcidConnection::PostRdListTo(Handle()));
        m_oCcid->EnableRdDetect(true);
        UpdateCcidReaders(ANotify);
        return;
    }
    // Only the detection stops; the object stays, as an open reader may still be using it.
    if (m_oCcid)
        m_oCcid->EnableRdDetect(false);
    if (g_pApp->m_aCcidReaders.isEmpty())
        return;
    TUpdateGuard<TApp> update(*g_pApp);
    g_pApp->m_aCcidReaders.clear();
    if (ANotify)
        g_pApp->AddUpdateFlag(TApp::TAppUFlag::aufCcidReaderList);
}

void TfmMain::UpdateCcidReaders(bool ANotify)
{
    // A context of its own: pcsc-lite serves one call of a context at a time, and the watch's
    // context waits for changes.
    if (!m_oCcidLister)
        m_oCcidLister = std::make_unique<TCcidConnection>();
    // The list stays empty if no context can be had, which then counts as no readers being
    // present.
    QStringList readers;
    if (m_oCcidLister->PrepareScardContext())
        TCcidConnection::ListScardReaders(m_oCcidLister->SCCxt(), readers);
    // Sorted so that the same readers reported in another order do not count as a change.
    readers.sort();
    TUpdateGuard<TApp> update(*g_pApp);
    if (!ANotify) {
        g_pApp->m_aCcidReaders = readers;
    } else if (readers != g_pApp->m_aCcidReaders) {
        g_pApp->m_aCcidReaders = readers;
        g_pApp->AddUpdateFlag(TApp::TAppUFlag::aufCcidReaderList);
    }
}

// Handles what the readers' threads have posted. For tnkCcidState and tnkCcidCard, AParam is
// passed to GetCardInfo to fetch the details, and the message is dropped if that call fails.
void TfmMain::UMThreadNotify_Readers(uintptr_t AKind, intptr_t AParam)
{
    switch (AKind) {
    case TApp::tnkCcidList:
        UpdateCcidReaders(true);
        break;
    case TApp::tnkCcidState: {
        TCcidCardInfo info;
        bool card = false, reader = false;
        if (m_oCcid && m_oCcid->GetCardInfo(uintptr_t(AParam), info, card, reader))
            g_pApp->AddAppMsg(TLogMsgType::lmInfo, QString(),
                              reader ? tr("Communication with the desktop reader is restored")
                                     : tr("Communication with the desktop reader is lost"));
        break;
    }
    case TApp::tnkCcidCard: {
        TCcidCardInfo info;
        bool card = false, reader = false;
        // The notice may also concern a card that is no longer there; only a present card is
        // passed on.
        if (m_oCcid && m_oCcid->GetCardInfo(uintptr_t(AParam), info, card, reader) && card) {
            m_nCardType = info.nCardType;
            m_rCardNum = info.rCardNum;
            CardRead();
        }
        break;
    }
    case TApp::tnkDeskRdConnect: {
        // A message may still be waiting when _CloseUsbReader has already destroyed its thread
        // object, hence the test here and in tnkDeskRdCard.
        if (!m_oRd)
            break;
        TConnectionStatus status = TConnectionStatus::csUndef;
        bool afterError = false;
        m_oRd->GetConnectionState(status, afterError);
        if (status == TConnectionStatus::csConnected) {
            TRdModel model = TRdModel::rmModelUndef;
            int32_t sn = -1;
            uint32_t fw = 0;
            TDateTime build = 0;
            m_oRd->GetReaderInfo(model, sn, fw, build);
            // The model the device reports replaces the one assumed on opening and is stored with
            // the port in the document. An undefined model means that nothing is known yet, and
            // what was recorded stays.
            if (model != TRdModel::rmModelUndef) {
                m_nRdModel = model;
                g_pDbDoc->SetReaderInfo(m_oRd->m_nPortType, m_oRd->m_sPortName, model, sn, fw, build);
            }
        }
        // Only a change that goes with an error is logged; the first connection is passed over, as
        // UpdateReaderMode has already announced the reader.
        if (afterError && status == TConnectionStatus::csConnected)
            g_pApp->AddAppMsg(TLogMsgType::lmInfo, QString(), tr("Communication with the desktop reader is restored"));
        else if (afterError && status == TConnectionStatus::csDisconnected)
            g_pApp->AddAppMsg(TLogMsgType::lmInfo, QString(), tr("Communication with the desktop reader is lost"));
        break;
    }
    case TApp::tnkDeskRdCard: {
        if (!m_oRd)
            break;
        bool present = false;
        m_oRd->GetCardInfo(m_nCardType, m_rCardNum, present);
        CardRead();
        break;
    }
    default:
        break;
    }
}

void TfmMain::CardRead()
{
    // Counted whether or not any window takes the card.
    ++m_nCardsRead;
    DeliverCard();
}

// Offers the card to the active modal dialog or, without one, the active window, and then to the
// page in front. It stops at the first that accepts and returns false if none does. A dialog that
// does not take cards, or refuses this one, does not keep it from the page.
bool TfmMain::DeliverCard()
{
    QWidget* pActive = QApplication::activeModalWidget();
    // A modal dialog comes first, since it blocks the other windows.
    if (pActive == nullptr)
        pActive = QApplication::activeWindow();
    if (pActive != nullptr && pActive != this)
        if (auto* pTaker = dynamic_cast<ICardTaker*>(pActive); pTaker != nullptr && pTaker->PmInsertCard(m_rCardNum))
            return true;
    TDocTabData* pTab = m_pDocTabs ? m_pDocTabs->CurrTabData() : nullptr;
    auto* pPage = pTab != nullptr ? dynamic_cast<ICardTaker*>(pTab->GetView()) : nullptr;
    return pPage != nullptr && pPage->PmInsertCard(m_rCardNum);
}
