// The "Customize Toolbar" widget offscreen: drops run the dialog's own operations, the search box
// keeps Enter and Escape, a grey box ticks on the next click, Apply and OK hand the result over.

#include "settings_dialogs/uToolbarDlg.h"

#include "foundation/uAppSettingsDefaults.h"
#include "support/gui/GuiWait.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using enum TMyToolType;

// Gives no captions and no icons, so the lists show plain handbook names and the tests can look
// rows up by text, such as "Refresh".
class FakeToolbarUiHost : public IToolbarDlgUiHost
{
public:
    int m_nQuestions = 0;
    std::optional<QString> ToolCaption(TMyToolType) const override { return std::nullopt; }
    QIcon ToolIcon(TMyToolType) const override { return {}; }
    QKeySequence ActionShortcut(TMyActionKind AKind) const override
    {
        return AKind == TMyActionKind::maEditAdd ? QKeySequence(Qt::Key_Insert) : QKeySequence();
    }
    // Confirmation is on, so a deletion that is not forced would raise m_nQuestions. The drop test
    // relies on this when it expects zero questions.
    bool CanConfirmDelete() const override { return true; }
    bool Confirm(const QString&) override
    {
        ++m_nQuestions;
        return true;
    }
    void Warning(const QString&) override {}
};

// Runs the real widget on top of the same data class. The dialog is declared after the handbook
// and the host it is built from, so it is also destroyed before them.
class ToolbarDlg : public ::testing::Test
{
protected:
    TMyToolHdBk m_oHdBk;
    FakeToolbarUiHost m_oHost;
    std::unique_ptr<TfmToolbarDlg> m_pDlg;
    int m_nApplied = 0;
    TMyToolbarSettings m_rApplied;

    // The settings are put into Data() before show(), and the lists are filled from them by the
    // time the dialog is visible. Only m_rTb gets the six items, so the bar differs from
    // m_rDefault and Reset All has something to restore. Item 1 alone has text switched on, which
    // gives the grey box test its mixed pair.
    void SetUp() override
    {
        m_oHdBk.Init();
        m_pDlg = std::make_unique<TfmToolbarDlg>(m_oHdBk, m_oHost);
        TToolbarDlgData& data = m_pDlg->Data();
        GetDefaultToolbarSettings(TMyToolbarId::mtbiTasks, data.m_rDefault);
        data.m_rTb = data.m_rDefault;
        TMyTools items;
        for (TMyToolType t : {mtEditAdd, mtEditChange, mtEditDelete, mtEditClear, mtHelp, mtAbout})
            items.push_back(TMyTool{t, {}});
        items[1].SetTextButton(true);
        data.m_rTb.m_aItems = items;
        data.FOnApply = [this](const TMyToolbarSettings& ASettings, bool, bool) {
            ++m_nApplied;
            m_rApplied = ASettings;
        };
        m_pDlg->show();
        ASSERT_TRUE(WaitFor([this] { return m_pDlg->isVisible(); }));
    }
    // Uses a non-fatal check because a fatal gtest assertion cannot stand in a function that
    // returns a value. A wrong name is therefore reported here, and the caller still gets null.
    template <class W> W* Child(const char* AName) const
    {
        W* w = m_pDlg->findChild<W*>(QString::fromLatin1(AName));
        EXPECT_NE(w, nullptr) << AName;
        return w;
    }
    std::vector<TMyToolType> Types() const
    {
        std::vector<TMyToolType> a;
        for (const TMyTool& t : m_pDlg->Data().m_rTb.m_aItems)
            a.push_back(t.m_nType);
        return a;
    }
    // Clears first, as setSelected adds to what is already selected. It does not move the current
    // row, which a test has to set separately.
    static void Select(QListWidget* AList, std::initializer_list<int> ARows)
    {
        AList->clearSelection();
        for (int row : ARows)
            AList->item(row)->setSelected(true);
    }
    static int RowOf(QListWidget* AList, const QString& AText)
    {
        for (int i = 0; i < AList->count(); ++i)
            if (AList->item(i)->text() == AText)
                return i;
        return -1;
    }
    // A drop of rows dragged from the list named ASource onto ATarget at a point.
    static void Drop(const char* ASource, QListWidget* ATarget, QPoint APos)
    {
        QMimeData mime;
        // The payload is only the name of the source list, not its rows. The rows come from that
        // list's selection, so Select has to run before Drop.
        mime.setData(TfmToolbarDlg::DragFormat(), QByteArray(ASource));
        QDragEnterEvent enter(APos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Drag and drop events of a scroll area arrive at its viewport, so both are sent there,
        // the enter event first as in a real drag.
        QApplication::sendEvent(ATarget->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(APos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ATarget->viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction); // the source list removes nothing itself
    }
};

TEST_F(ToolbarDlg, DropsAddMoveAndDelete)
{
    auto* avail = Child<QListWidget>("lbAvailable");
    auto* bar = Child<QListWidget>("lbToolbar");
    ASSERT_EQ(bar->count(), 6);

    // Rows 0 and 2 dropped on row 4 stand together before it, in their order.
    Select(bar, {0, 2});
    Drop("lbToolbar", bar, bar->visualItemRect(bar->item(4)).center());
    EXPECT_EQ(Types(), (std::vector<TMyToolType>{mtEditChange, mtEditClear, mtEditAdd, mtEditDelete, mtHelp, mtAbout}));
    EXPECT_EQ(bar->count(), 6);
    EXPECT_TRUE(bar->item(2)->isSelected() && bar->item(3)->isSelected());

    // From the available list into the bar: added; a once-only tool leaves the available list.
    const int row = RowOf(avail, QStringLiteral("Refresh"));
    ASSERT_GE(row, 0);
    Select(avail, {row});
    // Select leaves the current row alone, so it is cleared here and the row left by the earlier
    // move cannot influence the insertion. Only the number of items is checked afterwards, not the
    // place.
    bar->setCurrentRow(-1);
    Drop("lbAvailable", bar, QPoint(2, 2));
    EXPECT_EQ(Types().size(), 7u);
    EXPECT_EQ(RowOf(avail, QStringLiteral("Refresh")), -1);
    EXPECT_EQ(bar->count(), 7);

    // Back into the available list: removed without asking, and offered again.
    const std::vector<TMyToolType> types = Types();
    // Looks the row up by type, because the test does not fix where the dropped tool was inserted.
    Select(bar, {int(std::find(types.begin(), types.end(), mtRefresh) - types.begin())});
    Drop("lbToolbar", avail, QPoint(2, 2));
    EXPECT_EQ(Types().size(), 6u);
    EXPECT_GE(RowOf(avail, QStringLiteral("Refresh")), 0);
    EXPECT_EQ(m_oHost.m_nQuestions, 0);
    EXPECT_TRUE(Child<QPushButton>("btnApply")->isEnabled());
}

TEST_F(ToolbarDlg, SearchBoxKeepsEnterAndEscape)
{
    auto* search = Child<QLineEdit>("edtSearch");
    auto* avail = Child<QListWidget>("lbAvailable");
    // Remembered so that the end of the test can show that clearing the search brings every row
    // back.
    const int all = avail->count();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("separ"));
    EXPECT_EQ(avail->count(), 2); // its group and "<Separator>"
    // In a QDialog, Enter would normally press the default button and Escape would reject the
    // dialog. Here both keys must stay with the search box: Enter leaves the dialog open, Escape
    // empties the text, and nothing is applied.
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_TRUE(m_pDlg->isVisible());
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(m_pDlg->isVisible());
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(avail->count(), all);
    EXPECT_EQ(m_nApplied, 0);
}

TEST_F(ToolbarDlg, GreyBoxTicksOnTheNextClick)
{
    auto* bar = Child<QListWidget>("lbToolbar");
    auto* text = Child<QCheckBox>("chkTextButton");
    Select(bar, {0, 1}); // one text button, one not
    ASSERT_EQ(text->checkState(), Qt::PartiallyChecked);
    // The click has to write to both items: row 0 gains the text flag and row 1 keeps it. As they
    // now agree, the next click goes to unchecked and clears it again, without passing through
    // grey.
    text->click();
    EXPECT_EQ(text->checkState(), Qt::Checked);
    EXPECT_TRUE(m_pDlg->Data().m_rTb.m_aItems[0].GetTextButton());
    EXPECT_TRUE(m_pDlg->Data().m_rTb.m_aItems[1].GetTextButton());
    text->click();
    EXPECT_EQ(text->checkState(), Qt::Unchecked);
    EXPECT_FALSE(m_pDlg->Data().m_rTb.m_aItems[1].GetTextButton());
}

TEST_F(ToolbarDlg, ApplyAndOkHandTheSettingsOnce)
{
    auto* apply = Child<QPushButton>("btnApply");
    EXPECT_FALSE(apply->isEnabled());
    Child<QCheckBox>("chkBigIcons")->click();
    ASSERT_TRUE(apply->isEnabled());
    apply->click();
    EXPECT_EQ(m_nApplied, 1);
    EXPECT_FALSE(apply->isEnabled());

    // The bar still has the six test items, so the reset changes it and enables Apply again after
    // the first hand-over.
    Child<QPushButton>("btnResetAll")->click();
    EXPECT_TRUE(apply->isEnabled());
    m_pDlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(WaitFor([this] { return !m_pDlg->isVisible(); }));
    // One call came from Apply and one from OK, which hands over the pending reset before the
    // dialog closes. The last settings received must therefore equal the default.
    EXPECT_EQ(m_nApplied, 2);
    EXPECT_EQ(m_pDlg->result(), QDialog::Accepted);
    EXPECT_EQ(m_rApplied, m_pDlg->Data().m_rDefault);
}

} // namespace
