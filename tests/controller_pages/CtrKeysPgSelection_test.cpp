// The key dialog opened on the keys page edits exactly the keys the table shows selected: two keys made
// with "New..." one after the other, a click on the first one's row alone, and "Change..." making it a
// master key leaves the second as it was, in the key list of one bank, of both banks and of each bank
// of an entry/exit controller, in the cell view of both banks, and on a joined controller.

#include "CtrKeysPgFixture.h"

#include "controller_pages/uCtrKeyDlg.h"
#include "support/QStringPrint.h"
#include "ui_kit/uUnRadioGroup.h"

#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

class CtrKeysPgSelection : public CtrKeysPgFixture
{
protected:
    // "New..." on the page with a key of the number ; the dialog's caption.
    QString NewKey(TfmCtrKeysPg* APage, uint64_t ANum)
    {
        QString sCaption;
        SetNextFormAnswer([&](QDialog& AForm) {
            auto& dlg = static_cast<TfmCtrKeyDlg&>(AForm);
            sCaption = dlg.windowTitle();
            dlg.NumEntry().Hlpr().SetNum(TKeyNum(ANum));
            dlg.btnOk->click();
            return dlg.result();
        });
        APage->PageAction(TCtrKeysPgAction::ckaNew)->trigger();
        return sCaption;
    }
    TDKey* KeyOf(uint64_t ANum) const
    {
        for (const auto& p : m_pCtrI->m_oCardsDump->m_oKeys)
            if (p->m_rKeyNum.GetAsUInt64() == ANum)
                return p.get();
        return nullptr;
    }
};

TEST_F(CtrKeysPgSelection, TheKeyDialogChangesOnlyTheKeyOfTheRowClicked)
{
    TfmCtrKeysPg* page = StartOnKeysOf(40, {QStringLiteral("Gate")});
    ASSERT_NE(page, nullptr);
    const TCtrFlags one{};
    const TCtrFlags two{TCtrFlag::ctrfTwoBanks};
    const TCtrFlags joined{TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfJoin};
    struct Case
    {
        const char* name;
        TCtrFlags flags;
        bool fCells;
        int nTab; // "In && Out", "In", "Out"
    };
    const std::vector<Case> cases = {
        {"one bank", one, false, 0},
        {"two banks, both banks' list", two, false, 0},
        {"two banks, entry list", two, false, 1},
        {"two banks, exit list", two, false, 2},
        {"two banks, cells of both banks", two, true, 0},
        {"joined banks", joined, false, 0},
    };
    TListView* list = page->List();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pCtrI->SetDeviceInfo(3, c.flags, 0, 0, m_pCtrI->m_nBankSize, TPassPointType::pptUndef, TCtrMode::cmNormal,
                               nullptr);
        SetKeys(m_pCtrI, {});
        m_pCtrI->EnableShowCells(c.fCells);
        ASSERT_LT(c.nTab, page->BankTabs()->count());
        page->BankTabs()->setCurrentIndex(c.nTab);
        EXPECT_EQ(NewKey(page, 0x111111111111), QStringLiteral("Key properties"));
        EXPECT_EQ(NewKey(page, 0x222222222222), QStringLiteral("Key properties"));
        ASSERT_EQ(Numbers(m_pCtrI), (std::set<uint64_t>{0x111111111111, 0x222222222222}));
        TDKey* pFirst = KeyOf(0x111111111111);
        TDKey* pSecond = KeyOf(0x222222222222);
        ASSERT_NE(pFirst, nullptr);
        ASSERT_NE(pSecond, nullptr);

        // A click on the first key's row alone: the status bar counts one selected row.
        const int nRow = page->KeyViewData().FindItemByKey(pFirst);
        ASSERT_GE(nRow, 0);
        const QModelIndex index = list->model()->index(nRow, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(page->KeyViewData().GetKey(list->selectionModel()->selectedRows()[0].row()), pFirst);

        QString sCaption;
        SetNextFormAnswer([&](QDialog& AForm) {
            auto& dlg = static_cast<TfmCtrKeyDlg&>(AForm);
            sCaption = dlg.windowTitle();
            dlg.rgKeyType->Buttons(2)->click();
            dlg.btnOk->click();
            return dlg.result();
        });
        page->PageAction(TCtrKeysPgAction::ckaChange)->trigger();
        EXPECT_EQ(sCaption, QStringLiteral("Key properties"));
        EXPECT_EQ(pFirst->m_nKeyType, TKeyType::ktMaster);
        EXPECT_EQ(pSecond->m_nKeyType, TKeyType::ktSimple) << "the key not selected";
    }
}

} // namespace
