// The converter dialog on a real document: one converter's properties and port, several converters'
// common properties (only the ticked ones change), the key edit's rules, and the dialog itself driven
// offscreen.

#include "ConnDocTestUtil.h"

#include "main_window/converter_page/uConverterDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using TParamId = TConverterDlgData::TParamId;

// Neither Load() nor the dialog is told which converters to edit: both pick out those in the
// editing state, which Mark() sets.
class ConverterDlg : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        m_pA = NewCvt(QStringLiteral("Gate"), TCvtModel::CvtModelQ814, 11, {QStringLiteral("/dev/ttyUSB0")});
        m_pB = NewCvt(QStringLiteral("Yard"), TCvtModel::CvtModelQ814IP, 12, {QStringLiteral("10.0.0.5:1000")});
        // Gate and Yard share the firmware type, the key 0x1A2B and the scan method, and differ in
        // name, description, hidden flag and scanned device. The tests of common parameters rest
        // on exactly this split.
        m_pA->SetProperties(m_pA->m_sName, QStringLiteral("front"), false, false, TCvtFwType::cvtfwStandard, 0x1A2B,
                            TCtrScanMethod::ctrsmFast, TCvtScanDevices{TCvtScanDevice::csdNetController});
        m_pB->SetProperties(m_pB->m_sName, QStringLiteral("back"), true, false, TCvtFwType::cvtfwStandard, 0x1A2B,
                            TCtrScanMethod::ctrsmFast, TCvtScanDevices{TCvtScanDevice::csdELock});
    }
    // Clears the editing state on every converter before setting it on the given ones, so that a
    // converter marked earlier cannot turn a single edit into a joint one.
    void Mark(std::initializer_list<TCvtInfo*> ACvts)
    {
        for (const auto& p : m_pDevs->m_oCvts)
            p->SetState(TCvtInfoState::cvisEditing, false);
        for (TCvtInfo* p : ACvts)
            p->SetState(TCvtInfoState::cvisEditing, true);
    }
    TCvtInfo* m_pA = nullptr;
    TCvtInfo* m_pB = nullptr;
};

TEST_F(ConverterDlg, TwoConvertersChangeOnlyTheTickedParameters)
{
    Mark({m_pA, m_pB});
    TConverterDlgData d;
    d.Load(m_pDevs->m_oCvts);
    EXPECT_FALSE(d.SingleMode());
    EXPECT_EQ(d.m_nCvtICount, 2);
    EXPECT_EQ(d.Caption(QStringLiteral("Converter properties")), QStringLiteral("Converter properties (2 pcs.)"));
    // m_nParams holds the parameters that Apply() will write. Where the two converters differ, the
    // parameter starts outside the set.
    for (TParamId n : {TParamId::piName, TParamId::piHidden, TParamId::piNetCtrs, TParamId::piELocks,
                       TParamId::piDescription})
        EXPECT_FALSE(d.m_nParams.Contains(n)) << int(n);
    for (TParamId n : {TParamId::piFwType, TParamId::piAuthKey, TParamId::piNormalMode, TParamId::piScanMethod})
        EXPECT_TRUE(d.m_nParams.Contains(n)) << int(n);
    EXPECT_TRUE(d.m_sDescription.isEmpty());
    // The joint device set is the union of both converters' sets. As piNetCtrs and piELocks are
    // outside m_nParams, it must not be written back: at the end each converter still has its own
    // single device.
    EXPECT_EQ(d.m_nDevTypes, (TCvtScanDevices{TCvtScanDevice::csdNetController, TCvtScanDevice::csdELock}));

    // The description ticked and typed, the scan method changed, the hidden flag left grey.
    d.m_sName = QStringLiteral("typed in multi mode");
    // A differing parameter has to be ticked before its value counts. The scan method below needs
    // no tick, because both converters agree on it and Load() has already put it in m_nParams.
    d.SetCurrent(TParamId::piDescription, true);
    d.m_sDescription = QStringLiteral("both");
    d.m_nScanMethod = TCtrScanMethod::ctrsmPollAddrs;
    d.m_fModified = true;
    d.Apply();
    Reopen();
    // After Reopen() the converters are looked up afresh rather than through m_pA and m_pB. The
    // lookup needs the model too, which the lambda derives from the number: 11 gives Q814,
    // anything else Q814IP.
    const auto Cvt = [this](int32_t ASn) { return m_pDoc->Devs().GetCvtInfo(ASn == 11 ? TCvtModel::CvtModelQ814 : TCvtModel::CvtModelQ814IP, ASn); };
    ASSERT_TRUE(Cvt(11) && Cvt(12));
    EXPECT_EQ(Cvt(11)->m_sName, QStringLiteral("Gate"));
    EXPECT_EQ(Cvt(12)->m_sName, QStringLiteral("Yard"));
    EXPECT_EQ(Cvt(11)->m_sDescription, QStringLiteral("both"));
    EXPECT_EQ(Cvt(12)->m_sDescription, QStringLiteral("both"));
    EXPECT_FALSE(Cvt(11)->Hidden());
    EXPECT_TRUE(Cvt(12)->Hidden());
    EXPECT_EQ(Cvt(11)->m_nCtrScanMethod, TCtrScanMethod::ctrsmPollAddrs);
    EXPECT_EQ(Cvt(12)->m_nCtrScanMethod, TCtrScanMethod::ctrsmPollAddrs);
    EXPECT_EQ(Cvt(11)->m_nCtrsScanTypes, TCvtScanDevices{TCvtScanDevice::csdNetController});
    EXPECT_EQ(Cvt(12)->m_nCtrsScanTypes, TCvtScanDevices{TCvtScanDevice::csdELock});
}

TEST_F(ConverterDlg, OneConverterWithItsPort)
{
    TCvtPortInfo* pSecond = m_pDevs->NewPortInfo(TPortType::ptComPort, QStringLiteral("/dev/ttyUSB1"), 38400, false,
                                                 false, false, -1, m_pA);
    // Load() opens on the default port, and the speed steps below have to start from the first
    // one.
    m_pA->SetDefaultPort(Port(m_pA, 0), true);
    Mark({m_pA});
    TConverterDlgData d;
    d.Load(m_pDevs->m_oCvts);
    ASSERT_TRUE(d.SingleMode());
    EXPECT_EQ(d.Caption(QStringLiteral("Converter properties")),
              QStringLiteral("Converter properties (%1)").arg(m_pA->GetDisplayName()));
    ASSERT_EQ(d.m_pPortI, Port(m_pA, 0));
    // A pending speed is stored when another port is shown; that port's own speed (no list item) stays.
    TCvtPortInfo* pFirst = d.m_pPortI;
    d.SetPortSpeed(19200);
    d.SelectPort(pSecond);
    EXPECT_EQ(pFirst->m_nSpeed, 19200);
    EXPECT_EQ(d.m_nSpeed, 38400);
    d.m_sName = QStringLiteral("Main gate");
    d.Apply();
    EXPECT_EQ(m_pA->m_sName, QStringLiteral("Main gate"));
    EXPECT_EQ(pSecond->m_nSpeed, 38400);
    // Apply() makes the port shown last the default, so the default moves from ttyUSB0 to ttyUSB1.
    EXPECT_EQ(m_pA->DefaultPort(), pSecond);
}

TEST_F(ConverterDlg, UnknownConverterShowsNoNameKeyOrPort)
{
    TCvtInfo* pUnknown = m_pDevs->GetUnknownCvtInfo(true);
    Mark({pUnknown});
    TConverterDlgData d;
    d.Load(m_pDevs->m_oCvts);
    EXPECT_TRUE(d.SingleMode());
    EXPECT_TRUE(d.m_sName.isEmpty());
    EXPECT_EQ(d.m_nAuthKey, -1);
    EXPECT_EQ(d.m_pPortI, nullptr);
}

TEST(ConverterDlgKey, TextAndTyping)
{
    EXPECT_EQ(TConverterDlgData::AuthKeyText(-1), QString());
    // The text is padded to eight upper-case hex digits, while parsing also accepts the short form
    // "1A2B".
    EXPECT_EQ(TConverterDlgData::AuthKeyText(0x1a2b), QStringLiteral("00001A2B"));
    EXPECT_EQ(TConverterDlgData::ParseAuthKey(QStringLiteral("")), -1);
    EXPECT_EQ(TConverterDlgData::ParseAuthKey(QStringLiteral("1A2B")), 0x1A2B);
    EXPECT_EQ(TConverterDlgData::ParseAuthKey(QStringLiteral("XYZ")), -1);
    struct
    {
        char16_t cIn;
        bool fPass;
        char16_t cOut;
    } aKeys[] = {{u'g', false, 0}, {u'-', false, 0}, {u'a', true, u'A'}, {u'7', true, u'7'}, {u'\b', true, u'\b'}};
    // The filter takes the character by reference and may rewrite it, as with "a" to "A".
    // Backspace has to pass, or typed text could not be corrected. For a dropped character cOut is
    // not compared.
    for (const auto& k : aKeys) {
        QChar c(k.cIn);
        EXPECT_EQ(TConverterDlgData::FilterAuthKeyChar(c), k.fPass) << char(k.cIn);
        if (k.fPass) {
            EXPECT_EQ(c, QChar(k.cOut));
        }
    }
}

TEST_F(ConverterDlg, DialogOffscreen)
{
    Mark({m_pA, m_pB});
    TfmConverterDlg dlg;
    // The isVisible() check below needs this, since a child of a window that was never shown does
    // not count as visible.
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Converter properties (2 pcs.)"));
    EXPECT_TRUE(dlg.edtName->text().isEmpty());
    EXPECT_FALSE(dlg.edtDescription->isEnabled());
    EXPECT_FALSE(dlg.btnApply->isEnabled());
    // Gate is not hidden and Yard is, so the box starts in its third state. Leaving it there keeps
    // both flags through Apply.
    EXPECT_EQ(dlg.chkHidden->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(dlg.chkDescription->isVisible());
    // The key edit: "g" and "-" are dropped, "a" shows as "A", at most 8 characters.
    dlg.edtAuthKey->clear();
    QTest::keyClicks(dlg.edtAuthKey, QStringLiteral("g-a1b2c3d4e5"));
    EXPECT_EQ(dlg.edtAuthKey->text(), QStringLiteral("A1B2C3D4"));
    EXPECT_EQ(dlg.edtAuthKey->echoMode(), QLineEdit::Password);
    dlg.actShowKey->trigger();
    EXPECT_EQ(dlg.edtAuthKey->echoMode(), QLineEdit::Normal);

    dlg.chkDescription->click();
    EXPECT_TRUE(dlg.edtDescription->isEnabled());
    // The blanks around the word are typed to show that applying trims them: "shared" is what both
    // converters get.
    QTest::keyClicks(dlg.edtDescription, QStringLiteral("  shared  "));
    EXPECT_TRUE(dlg.btnApply->isEnabled());
    dlg.btnApplyClick();
    EXPECT_FALSE(dlg.btnApply->isEnabled());
    EXPECT_EQ(m_pA->m_sDescription, QStringLiteral("shared"));
    EXPECT_EQ(m_pB->m_sDescription, QStringLiteral("shared"));
    EXPECT_EQ(m_pA->m_nAuthKey, 0xA1B2C3D4);
    EXPECT_EQ(m_pA->m_sName, QStringLiteral("Gate"));
    EXPECT_FALSE(m_pA->Hidden());
    EXPECT_TRUE(m_pB->Hidden());
    dlg.reject();
    // The choice to show the key outlives the dialog even when it is closed by reject().
    EXPECT_TRUE(m_oSettings.m_fShowAuthKey);
}

} // namespace
