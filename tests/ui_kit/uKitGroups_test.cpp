// The check group box and the clearable radio controls.
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uUnRadioGroup.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <string>

namespace {

// A shown window with a group box at (20, 30), one line edit inside the box, and a check box that
// is the window's child and not the box's. That parentage matters: disabling the box's children
// must not disable the control that enables them again. Box and check box start unconnected; a
// test joins them with SetCheckComponent.
struct CheckGroupHarness
{
    CheckGroupHarness()
    {
        window.resize(400, 300);
        box = new TCheckGroupBox(QStringLiteral("Options"), &window);
        box->setGeometry(20, 30, 300, 200);
        edit = new QLineEdit(box);
        edit->move(20, 40);
        check = new QCheckBox(QStringLiteral("Use a proxy"), &window);
        // The lambda keeps the harness's address, so a harness must stay where it was constructed.
        box->OnEnabled = [this](QObject*, bool AEnabled) { reported.push_back(AEnabled); };
        window.show();
    }

    // Owns the widgets behind the three pointers below through Qt's parent links, so nothing
    // deletes them by hand.
    QWidget window;
    TCheckGroupBox* box;
    QLineEdit* edit;
    QCheckBox* check;
    std::vector<bool> reported;
};

TEST(CheckGroupBox, TheCheckBoxEnablesTheChildren)
{
    CheckGroupHarness h;
    int ownClicks = 0;
    // Connected before SetCheckComponent on purpose. Qt runs the slots of one signal in the order
    // of connection, so a box that merely connected to clicked later would react after this
    // handler and fail the comparison.
    QObject::connect(h.check, &QCheckBox::clicked, [&] {
        // The box has already reacted when the check box's own handler runs.
        EXPECT_EQ(h.edit->isEnabled(), h.check->isChecked());
        ++ownClicks;
    });
    h.box->SetCheckComponent(h.check);
    EXPECT_EQ(h.box->title(), QString()) << "the check box carries the text";
    EXPECT_FALSE(h.edit->isEnabled());
    // The check box sits 8 pixels right of the box's corner and 3 above it: 20 + 8 and 30 - 3.
    EXPECT_EQ(h.check->geometry().topLeft(), QPoint(28, 27));
    // The width comes from the box's font, not the check box's own, plus 21 pixels.
    EXPECT_EQ(h.check->width(), h.box->fontMetrics().horizontalAdvance(h.check->text()) + 21);

    // Drops whatever attaching the control reported, so the list below holds the two clicks alone.
    h.reported.clear();
    QTest::mouseClick(h.check, Qt::LeftButton);
    EXPECT_TRUE(h.check->isChecked());
    EXPECT_TRUE(h.edit->isEnabled());
    QTest::mouseClick(h.check, Qt::LeftButton);
    EXPECT_FALSE(h.edit->isEnabled());
    EXPECT_TRUE(h.check->isEnabled()) << "the check box itself stays usable";
    EXPECT_EQ(h.reported, (std::vector<bool>{true, false}));
    EXPECT_EQ(ownClicks, 2);

    // The box follows when it moves.
    h.box->move(40, 60);
    // The same offset from the new corner: 40 + 8 and 60 - 3. No events are processed in between,
    // so the move itself must carry the check box along.
    EXPECT_EQ(h.check->geometry().topLeft(), QPoint(48, 57));
}

TEST(CheckGroupBox, WithoutACheckControlTheCaptionShowsAndChildrenStayEnabled)
{
    CheckGroupHarness h;
    EXPECT_EQ(h.box->title(), QStringLiteral("Options"));
    // With no control to ask, the box counts as checked, which is why UpdateState leaves the edit
    // enabled.
    EXPECT_TRUE(h.box->IsChecked());
    h.box->UpdateState();
    EXPECT_TRUE(h.edit->isEnabled());
    // The check box is unchecked, so attaching it disables the edit; detaching it gives the
    // caption back but not the enabled state.
    h.box->SetCheckComponent(h.check);
    h.box->SetCheckComponent(nullptr);
    EXPECT_EQ(h.box->title(), QStringLiteral("Options"));
    // Dropping the check control leaves the enabled state to the owner.
    EXPECT_FALSE(h.edit->isEnabled());
    h.box->SetEnabled(true);
    EXPECT_TRUE(h.edit->isEnabled());

    // A control that is no button counts by its "checked" property.
    QWidget custom(&h.window);
    // A dynamic property has no notify signal, so after a later change the test calls UpdateState
    // itself.
    custom.setProperty("checked", true);
    h.box->SetCheckComponent(&custom);
    EXPECT_TRUE(h.edit->isEnabled());
    custom.setProperty("checked", false);
    h.box->UpdateState();
    EXPECT_FALSE(h.edit->isEnabled());
}

// The refusal goes by class, not by identity: the control passed in is a second box, and the
// message still speaks of "itself".
TEST(CheckGroupBox, ABoxCannotBeItsOwnCheckControl)
{
    CheckGroupHarness h;
    TCheckGroupBox other(&h.window);
    try {
        h.box->SetCheckComponent(&other);
        // Ends the test when nothing was thrown. The try block is there because the message is
        // checked too, not just the exception's type.
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Assigned TCheckGroupBox to itself"));
    }
}

TEST(UnRadioButton, AllowUncheckLetsAClickClearTheButton)
{
    QWidget window;
    auto* a = new TUnRadioButton(QStringLiteral("a"), &window);
    auto* b = new TUnRadioButton(QStringLiteral("b"), &window);
    // QTest clicks the centre of a widget. At its size hint a button's centre lies on its
    // indicator or text, where a radio button takes clicks.
    a->adjustSize();
    b->adjustSize();
    b->move(0, 30);
    window.show();
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_TRUE(a->isChecked());
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_TRUE(a->isChecked()) << "without AllowUncheck a click keeps it";
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->isChecked());
    EXPECT_FALSE(a->isChecked()) << "siblings are unchecked";
    // Set on b alone. Clearing b must not hand the check to a, so both end unchecked.
    b->SetAllowUncheck(true);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(b->isChecked());
    EXPECT_FALSE(a->isChecked());
}

// A group of three items shown as a window of its own. The handler records ItemIndex as it reads
// during the call, so the list also proves that the index is already updated when OnClick runs.
class UnRadioGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        group.resize(210, 105);
        group.SetItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        group.OnClick = [this](QObject*) { clicks << group.ItemIndex(); };
        group.show();
    }
    // Clicks 8 pixels from the left edge instead of the centre: a button is as wide as its column,
    // and the centre could lie beyond a short text.
    void Click(int AIndex)
    {
        QWidget* button = group.Buttons(AIndex);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    TUnRadioGroup group;
    QList<int> clicks;
};

TEST_F(UnRadioGroupTest, ClickingTheCheckedButtonClearsItOnlyWithAllowUncheck)
{
    Click(1);
    EXPECT_EQ(group.ItemIndex(), 1);
    Click(1);
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_TRUE(group.Buttons(1)->isChecked());
    Click(2);
    EXPECT_EQ(group.ItemIndex(), 2);
    EXPECT_FALSE(group.Buttons(1)->isChecked());
    group.SetAllowUncheck(true);
    Click(2);
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_FALSE(group.Buttons(2)->isChecked());
    // One entry for each of the four clicks. The second click on item 1 changes nothing but is
    // still reported, and the clearing click reports -1.
    EXPECT_EQ(clicks, QList<int>({1, 1, 2, -1}));
}

TEST_F(UnRadioGroupTest, ItemIndexIsClampedAndFollowsTheItems)
{
    // Three items make 2 the highest index, so 7 becomes 2, while anything negative means no
    // selection and becomes -1.
    group.SetItemIndex(7);
    EXPECT_EQ(group.ItemIndex(), 2);
    EXPECT_TRUE(group.Buttons(2)->isChecked());
    group.SetItemIndex(-5);
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_FALSE(group.Buttons(2)->isChecked());
    EXPECT_TRUE(clicks.isEmpty()) << "code does not click";

    // A selection beyond a shorter list moves to the last item, here from 2 to 0, and is not
    // cleared; only an empty list gives -1.
    group.SetItemIndex(2);
    group.SetItems({QStringLiteral("only")});
    EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_TRUE(group.Buttons(0)->isChecked());
    group.SetItems({});
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_EQ(group.ButtonCount(), 0);
}

TEST_F(UnRadioGroupTest, ButtonsAreArrangedInColumns)
{
    group.SetColumns(2);
    const QRect area = group.ButtonArea();
    ASSERT_TRUE(group.contentsRect().contains(area));
    // Three items in two columns need two rows. Columns are filled downwards: items 0 and 1 in the
    // first, item 2 at the top of the second.
    const int rows = 2;
    const int buttonHeight = area.height() / rows;
    // Half of the pixels left over by the division goes above the buttons. A height of 85 gives
    // rows of 42 and a rest of 1, whose half rounds to 0.
    const int top = area.top() + (area.height() % rows) / 2;
    const int columnWidth = area.width() / 2;
    const int left = area.left();
    EXPECT_EQ(group.Buttons(0)->geometry(), QRect(left, top, columnWidth, buttonHeight));
    EXPECT_EQ(group.Buttons(1)->geometry(), QRect(left, top + buttonHeight, columnWidth, buttonHeight));
    EXPECT_EQ(group.Buttons(2)->geometry(), QRect(left + columnWidth, top, columnWidth, buttonHeight));
    EXPECT_TRUE(group.Buttons(2)->isVisible());
    // The number of columns is kept within 1 to 16. Back at one column, item 2 returns to the left
    // edge.
    group.SetColumns(40);
    EXPECT_EQ(group.Columns(), 16);
    group.SetColumns(0);
    EXPECT_EQ(group.Columns(), 1);
    EXPECT_EQ(group.Buttons(2)->geometry().left(), left);
}

TEST(UnRadioGroup, ALayoutGivesTheButtonsRoomInsideTheFrame)
{
    // Without a size hint of its own a laid-out group shrank to its title and drew over its buttons.
    QWidget host;
    auto* pLayout = new QVBoxLayout(&host);
    auto* group = new TUnRadioGroup(&host);
    group->setTitle(QStringLiteral("Key type"));
    group->SetItems({QStringLiteral("Simple"), QStringLiteral("Blocking"), QStringLiteral("Master")});
    group->SetColumns(3);
    pLayout->addWidget(group);
    // The stretch takes the spare height, so the group gets no more room than it asks for itself.
    pLayout->addStretch(1);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The second pass enlarges the font while the window is open, so the group's size hint has to
    // follow the font.
    for (const QFont& font : {host.font(), QFont(host.font().family(), 16)}) {
        host.setFont(font);
        host.adjustSize();
        // Lets pending layout requests run before the geometry is read.
        QCoreApplication::processEvents();
        for (int i = 0; i < group->ButtonCount(); ++i) {
            const TGroupButton* pButton = group->Buttons(i);
            SCOPED_TRACE(pButton->text().toStdString() + " at " + std::to_string(font.pointSize()) + "pt");
            EXPECT_TRUE(group->contentsRect().contains(pButton->geometry()));
            EXPECT_GE(pButton->height(), pButton->sizeHint().height());
            EXPECT_GE(pButton->width(), pButton->sizeHint().width());
        }
    }
}

} // namespace
