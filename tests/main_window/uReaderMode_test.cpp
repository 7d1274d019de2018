// Reader mode: the rules of the mode actions, of the menu and of the reader choice as tables on a
// settings object; and the main window opening, switching and closing a desktop reader that the
// device emulator plays on pseudo-terminals, with the cards it presents arriving in the window.

#include "MainWndTestUtil.h"

#include "support/EmuProcess.h"
#include "devices/uDeskReaderThread.h"
#include "foundation/uAppSettings.h"
#include "foundation/uLateLib.h"
#include "main_window/uMainActions.h"
#include "main_window/uReaderModeLogic.h"
#include "storage/uDbDoc.h"

#include <QAction>
#include <QMenu>

namespace {

// Builds the reader records the tests below work on and checks reader mode at two levels. The
// logic tests call free functions on a local settings object and a list of records, so no window
// or device takes part. The window tests start the main window first and then change the global
// settings through the same functions; the window reacts within the call, while cards and learnt
// models arrive later and are waited for. Messages posted to the application show what the user
// would be told.
TRdInfo Reader(const char* APort, TRdModel AModel, bool APresent)
{
    TRdInfo r;
    r.m_nPortType = TPortType::ptComPort;
    r.m_sPortName = QString::fromLatin1(APort);
    r.m_nModel = AModel;
    r.m_nSn = AModel == TRdModel::rmModelUndef ? -1 : 77;
    r.m_fPresent = APresent;
    return r;
}

// Each call works on the state the one before left behind, so the order of the presses is part of
// the test.
TEST(ReaderModeLogic, ModeActionsToggleOffOnlyTheirOwnMode)
{
    TAppSettings s(false);
    PressRdMode(s, TReaderMode::rmAdd);
    EXPECT_TRUE(s.m_fReaderModeOn);
    EXPECT_EQ(s.m_nReaderMode, TReaderMode::rmAdd);
    PressRdMode(s, TReaderMode::rmAdd);
    EXPECT_FALSE(s.m_fReaderModeOn) << "pressed again in its own mode: off";
    // Reader mode is off here, so this press switches it on in search mode; the next press then
    // meets a mode that is on but not its own.
    PressRdMode(s, TReaderMode::rmSearch);
    PressRdMode(s, TReaderMode::rmAdd);
    EXPECT_TRUE(s.m_fReaderModeOn) << "pressed in another mode: switches and stays on";
    EXPECT_EQ(s.m_nReaderMode, TReaderMode::rmAdd);
    // The add mode is already on, which is exactly the case where PressRdMode would switch it off.
    ChooseRdMode(s, TReaderMode::rmAdd);
    EXPECT_TRUE(s.m_fReaderModeOn) << "the menu never toggles off";
    ToggleReaderMode(s);
    EXPECT_FALSE(s.m_fReaderModeOn);
}

// The wanted rule is an "or": a non-zero input is enough alone, while reader mode also needs a
// fitting key source and a reader name.
TEST(ReaderModeLogic, TheDesktopReaderIsWantedByInputOrByReaderModeWithAKeySourceThatUsesIt)
{
    // Row three fails only through the controller reader as source, row four only through reader
    // mode being off, row five only through the empty name. The last row has all three against it,
    // yet input 1 makes the reader wanted.
    const struct
    {
        bool m_fOn;
        TKeySourceType m_nSource;
        const char* m_sReader;
        int m_nInput;
        bool m_fWanted;
    } cases[] = {
        {true, TKeySourceType::ksAuto, "<auto>", 0, true},       {true, TKeySourceType::ksDeskReader, "/dev/ttyUSB0", 0, true},
        {true, TKeySourceType::ksCtrReader, "<auto>", 0, false}, {false, TKeySourceType::ksAuto, "<auto>", 0, false},
        {true, TKeySourceType::ksAuto, "", 0, false},           {false, TKeySourceType::ksCtrReader, "", 1, true},
    };
    for (const auto& c : cases) {
        // A fresh object for each row, so that no row passes on a value left by another.
        TAppSettings s(false);
        s.m_fReaderModeOn = c.m_fOn;
        s.m_nKeySource = c.m_nSource;
        s.m_sDeskReader = QString::fromLatin1(c.m_sReader);
        s.m_nDeskRdInput = c.m_nInput;
        EXPECT_EQ(DeskReaderWanted(s), c.m_fWanted) << c.m_sReader << " " << int(c.m_nSource) << " " << c.m_nInput;
    }
}

// The candidates shrink step by step, so that each fallback is reached only when the better choice
// is gone.
TEST(ReaderModeLogic, TheReaderToOpen)
{
    // The first is present without a known model, the second has a model but is absent, and only
    // the third has both. Neither the list order nor the model alone can therefore give the right
    // answer.
    const std::vector<TRdInfo> readers{Reader("/dev/ttyUSB0", TRdModel::rmModelUndef, true),
                                       Reader("/dev/ttyUSB1", TRdModel::rmQ5Usb, false),
                                       Reader("/dev/ttyUSB2", TRdModel::rmQ5UsbMf, true)};
    const QStringList ccid{QStringLiteral("Virtual PCD 00 00")};
    TAppSettings s(false);
    // Written in capitals on purpose: the automatic choice must be recognised whatever the case.
    s.m_sDeskReader = QStringLiteral("<AUTO>");
    s.m_nScanReaders = {TReaderType::rUsbReader, TReaderType::rCcidReader};
    TDeskReaderChoice c = ChooseDeskReaderToOpen(s, readers, ccid);
    EXPECT_EQ(c.m_sName, QStringLiteral("/dev/ttyUSB2")) << "the first present one with a known model";
    EXPECT_EQ(c.m_nModel, TRdModel::rmQ5UsbMf);
    EXPECT_EQ(c.m_nSn, 77);
    c = ChooseDeskReaderToOpen(s, {readers[0], readers[1]}, ccid);
    EXPECT_EQ(c.m_sName, QStringLiteral("/dev/ttyUSB0")) << "else the first present one";
    // The only serial reader left is absent, and a known model does not make up for that.
    c = ChooseDeskReaderToOpen(s, {readers[1]}, ccid);
    EXPECT_EQ(c.m_sName, ccid[0]) << "no serial reader present: the smart-card reader";
    EXPECT_EQ(c.m_nPortType, TPortType::ptCCID);
    // The full list has present serial readers again, so only the scan set can rule them out.
    s.m_nScanReaders = {TReaderType::rCcidReader};
    EXPECT_EQ(ChooseDeskReaderToOpen(s, readers, ccid).m_sName, ccid[0]) << "serial readers not looked for";
    s.m_nScanReaders = {};
    EXPECT_TRUE(ChooseDeskReaderToOpen(s, readers, ccid).m_sName.isEmpty());

    // A configured reader: its type from the name when none is stored, the model from its record.
    s.m_sDeskReader = QStringLiteral("/dev/ttyUSB1");
    // With the port type undefined it must come from the name, here a device path that gives a
    // serial port. The scan set is still empty from above, and the reader's record is marked
    // absent; neither keeps a configured reader from being chosen.
    s.m_nRdPortType = TPortType::ptPortUndef;
    c = ChooseDeskReaderToOpen(s, readers, ccid);
    EXPECT_EQ(c.m_nPortType, TPortType::ptComPort);
    EXPECT_EQ(c.m_nModel, TRdModel::rmQ5Usb);
    // The name equals an entry of the smart-card list, and that match gives the type.
    s.m_sDeskReader = ccid[0];
    EXPECT_EQ(ChooseDeskReaderToOpen(s, readers, ccid).m_nPortType, TPortType::ptCCID);
    // Neither a device path nor a listed smart-card reader, so the type stays undefined.
    s.m_sDeskReader = QStringLiteral("3rd reader");
    EXPECT_EQ(ChooseDeskReaderToOpen(s, readers, ccid).m_nPortType, TPortType::ptPortUndef);
}

// The menu state is computed anew after each change of the settings, since the returned object is
// a snapshot.
TEST(ReaderModeLogic, TheMenuChecksTheConfiguredReaderOnlyForTheDesktopReaderSource)
{
    // The second reader is absent and gets no menu item: one serial reader and two smart-card
    // readers make the three items expected below.
    const std::vector<TRdInfo> readers{Reader("/dev/ttyUSB0", TRdModel::rmQ5Usb, true),
                                       Reader("/dev/ttyUSB1", TRdModel::rmQ5Usb, false)};
    const QStringList ccid{QStringLiteral("Virtual PCD 00 00"), QStringLiteral("Virtual PCD 00 01")};
    TAppSettings s(false);
    s.m_nScanReaders = {TReaderType::rUsbReader, TReaderType::rCcidReader};
    // The lower-case name must still check "Virtual PCD 00 01", so names are compared without
    // regard to case. The choice also moves the key source to the desktop reader, without which no
    // item would be checked.
    ChooseDeskReader(s, TPortType::ptCCID, QStringLiteral("virtual pcd 00 01"));
    TRdMenuState m = RdMenuState(s, readers, ccid);
    ASSERT_EQ(m.m_aReaders.size(), 3u) << "present serial readers, then the smart-card readers";
    EXPECT_EQ(m.m_aReaders[0].m_sCaption, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(m.m_aReaders[0].m_nPortType, TPortType::ptComPort);
    EXPECT_FALSE(m.m_aReaders[0].m_fChecked);
    EXPECT_FALSE(m.m_aReaders[1].m_fChecked);
    EXPECT_TRUE(m.m_aReaders[2].m_fChecked);
    EXPECT_FALSE(m.m_fAutoSource);
    EXPECT_EQ(m.m_nMode, TReaderMode::rmUndef) << "reader mode off: Inactive";

    // Only the source changes and the configured name stays, so the check mark can go only because
    // of the source.
    s.SetKeySource(TKeySourceType::ksAuto);
    ChooseRdMode(s, TReaderMode::rmRemove);
    m = RdMenuState(s, readers, ccid);
    EXPECT_TRUE(m.m_fAutoSource);
    EXPECT_FALSE(m.m_aReaders[2].m_fChecked) << "another key source checks no reader";
    EXPECT_EQ(m.m_nMode, TReaderMode::rmRemove);
    // The automatic choice also clears the port type stored for the reader chosen before.
    ChooseAutoDeskReader(s);
    m = RdMenuState(s, readers, ccid);
    EXPECT_TRUE(m.m_fAutoDeskReader);
    EXPECT_EQ(s.m_nRdPortType, TPortType::ptPortUndef);
    // The lists passed in are unchanged; the empty scan set alone hides both kinds of reader.
    s.m_nScanReaders = {};
    EXPECT_TRUE(RdMenuState(s, readers, ccid).m_aReaders.empty());
}

class MainWndReaderTest : public MainWndFixture
{
protected:
    // Compares the whole text, for messages without variable parts.
    bool HasMessage(const QString& AText) const
    {
        for (const TAppCmdMsg& m : g_pApp->m_oAppMsgs)
            if (m.m_sText == AText)
                return true;
        return false;
    }
    // Compares the beginning only, for messages that go on with details the test does not fix.
    bool HasMessageStarting(const QString& AText) const
    {
        for (const TAppCmdMsg& m : g_pApp->m_oAppMsgs)
            if (m.m_sText.startsWith(AText))
                return true;
        return false;
    }
    // Both emulators get the same arguments, so that the two readers differ for the window only in
    // their ports.
    static QStringList MifReader()
    {
        return {QStringLiteral("--rd-code"), QStringLiteral("0x811"), QStringLiteral("--rd-proto"), QStringLiteral("mif")};
    }
};

// Opening, switching and closing are checked straight after the call that causes them; only what
// the device sends is waited for.
TEST_F(MainWndReaderTest, AddOpensTheConfiguredReaderItsCardsArriveAndAnotherPortSwitchesIt)
{
    TEmuProcess first, second;
    ASSERT_TRUE(first.Start(QStringLiteral("deskreader"), MifReader())) << first.Error().toStdString();
    ASSERT_TRUE(second.Start(QStringLiteral("deskreader"), MifReader())) << second.Error().toStdString();
    StartAndOpen();
    TAppSettings& s = *g_pAppSettings;
    // With reader mode off the choice is only stored; the "Add" action below is what opens the
    // port.
    ChooseDeskReader(s, TPortType::ptComPort, first.Endpoint());
    EXPECT_EQ(m_pForm->DeskReaderThread(), nullptr) << "reader mode is off";

    // "Add" switches reader mode on: the reader opens and the card on it arrives in the window.
    m_pForm->Actions()->Action(TMyActionKind::maRdModeAdd)->trigger();
    ASSERT_NE(m_pForm->DeskReaderThread(), nullptr);
    EXPECT_EQ(m_pForm->RdPort(), first.Endpoint());
    EXPECT_TRUE(HasMessageStarting(QStringLiteral("The desktop reader is connected (%1").arg(first.Endpoint())));
    // The card comes from the reader over the pseudo-terminal, so the event loop has to run. The
    // checks after it read the last card and would mean nothing without one.
    ASSERT_TRUE(WaitFor([this] { return m_pForm->CardsRead() > 0; })) << first.Log().toStdString();
    EXPECT_EQ(m_pForm->CardType(), TCardType::cMifare1K);
    TCardNum expected;
    const QByteArray uid = QByteArray::fromHex("04A1B2C3");
    expected.SetUID(reinterpret_cast<const uint8_t*>(uid.constData()), int(uid.size()));
    EXPECT_TRUE(m_pForm->CardNum() == expected) << m_pForm->CardNum().ToString().toStdString();
    // The reader's model, learnt on connection, is kept in the document.
    ASSERT_TRUE(WaitFor([&] { return g_pDbDoc->FindRdInfoByPort(TPortType::ptComPort, first.Endpoint()) >= 0; }));

    // Another port: the first reader is closed, then the second opened.
    ChooseDeskReader(s, TPortType::ptComPort, second.Endpoint());
    EXPECT_TRUE(HasMessageStarting(QStringLiteral("The desktop reader is disconnected (%1").arg(first.Endpoint())));
    ASSERT_NE(m_pForm->DeskReaderThread(), nullptr);
    EXPECT_EQ(m_pForm->DeskReaderThread()->m_sPortName, second.Endpoint());
    // The count already includes cards from the first reader, so only its growth after the switch
    // shows that the second one delivers.
    const int before = m_pForm->CardsRead();
    ASSERT_TRUE(WaitFor([&] { return m_pForm->CardsRead() > before; })) << second.Log().toStdString();

    // "Add" again: reader mode off, the reader closed; the controller reader as key source opens none.
    m_pForm->Actions()->Action(TMyActionKind::maRdModeAdd)->trigger();
    EXPECT_FALSE(s.m_fReaderModeOn);
    EXPECT_EQ(m_pForm->DeskReaderThread(), nullptr);
    // Set while reader mode is off, so that the general reader mode action below switches it on
    // with a source that needs no desktop reader.
    s.SetKeySource(TKeySourceType::ksCtrReader);
    m_pForm->Actions()->Action(TMyActionKind::maReaderMode)->trigger();
    EXPECT_TRUE(s.m_fReaderModeOn);
    EXPECT_EQ(m_pForm->DeskReaderThread(), nullptr);
}

TEST_F(MainWndReaderTest, AReaderThatCannotBeFoundIsReportedOnlyForTheDesktopReaderSource)
{
    StartAndOpen();
    TAppSettings& s = *g_pAppSettings;
    const QString failure = QStringLiteral("Failed to connect to the desktop reader: Reader not found.");
    // An empty scan set leaves the automatic search nothing to find, whatever is plugged into the
    // machine running the test.
    s.m_nScanReaders = {};
    s.SetKeySource(TKeySourceType::ksAuto);
    ChooseRdMode(s, TReaderMode::rmSearch);
    EXPECT_FALSE(m_pForm->_UsbReaderOpened());
    EXPECT_FALSE(HasMessage(failure)) << "automatic key source: silent";

    // The search fails as before, but now the desktop reader was asked for explicitly, so the
    // failure is posted.
    ChooseAutoDeskReader(s);
    EXPECT_TRUE(HasMessage(failure));
    QString error;
    // The direct call hands back the bare reason, without the introduction that the posted message
    // puts before it.
    EXPECT_FALSE(m_pForm->UpdateReaderMode(&error));
    EXPECT_EQ(error, QStringLiteral("Reader not found."));
}

// The library is looked for when the scan set changes, so the replaced name has to be in place
// before that call.
TEST_F(MainWndReaderTest, SmartCardReadersWithoutTheClientLibraryAreReportedInTheWindow)
{
    StartAndOpen();
    TAppSettings& s = *g_pAppSettings;
    // Emptied first, so that adding the smart-card readers below is a real change.
    s.SetScanReaders({});
    SetLateLibFileName("libpcsclite.so.1", QStringLiteral("libbrelv-no-such-pcsclite.so.1"));
    s.SetScanReaders({TReaderType::rCcidReader});
    // A null name brings back the usual one, before any check can fail. The message expected below
    // names the usual library, not the replacement.
    SetLateLibFileName("libpcsclite.so.1", QString());
    EXPECT_TRUE(HasMessageStarting(
        QStringLiteral("Reading cards on smart-card readers needs the library \"libpcsclite.so.1\", which cannot be loaded")));
    EXPECT_TRUE(g_pApp->m_aCcidReaders.isEmpty());
}

TEST_F(MainWndReaderTest, TheMenuFollowsTheSettingsAndItsItemsChangeThem)
{
    StartAndOpen();
    TAppSettings& s = *g_pAppSettings;
    TRdInfo present = Reader("/dev/ttyUSB5", TRdModel::rmQ5Usb, true);
    // The record goes straight into the document, so the menu has a present reader without any
    // device; it is removed again at the end.
    g_pDbDoc->m_oReaders.push_back(present);
    QMenu* menu = m_pForm->RdModeMenu();
    ASSERT_NE(menu, nullptr);
    m_pForm->menuRdModePopup();
    m_pForm->menuRdModePopup(); // opened twice: the reader items are not doubled
    QAction* item = nullptr;
    int count = 0;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("/dev/ttyUSB5")) {
            item = a;
            ++count;
        }
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(item->isChecked());
    // Triggering the item must have the full effect of choosing a reader: source, name and port
    // type change together.
    item->trigger();
    EXPECT_EQ(s.m_nKeySource, TKeySourceType::ksDeskReader);
    EXPECT_EQ(s.m_sDeskReader, QStringLiteral("/dev/ttyUSB5"));
    EXPECT_EQ(s.m_nRdPortType, TPortType::ptComPort);
    // The check marks follow the settings when the menu opens, so it is opened again and the item
    // looked up anew by its text.
    m_pForm->menuRdModePopup();
    for (QAction* a : menu->actions()) {
        if (a->text() == QStringLiteral("/dev/ttyUSB5")) {
            EXPECT_TRUE(a->isChecked());
        }
    }
    // Reader mode was never switched on in this test; choosing a reader alone must leave
    // "Inactive" checked.
    QAction* inactive = menu->findChild<QAction*>(QStringLiteral("actRdModeInactive"));
    ASSERT_NE(inactive, nullptr);
    EXPECT_TRUE(inactive->isChecked());
    g_pDbDoc->m_oReaders.pop_back();
}

} // namespace
