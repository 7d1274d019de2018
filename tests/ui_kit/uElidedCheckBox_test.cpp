// The check box whose caption ends in a path: on a narrow page the path loses its middle so that the
// caption fits the box (as the text-fit check measures it), the tool tip holds the whole path, and a
// box with room shows the caption whole.

#include "ui_kit/uElidedCheckBox.h"

#include "support/gui/GuiWait.h"
#include "support/gui/TextFit.h"

#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QString c_sPath = QStringLiteral("/home/a-user-with-a-rather-long-name/.config/Tamberlyn/Brelvapp/"
                                       "a-folder-deep-down/another-folder/Brelvapp.log");
const QString c_sCaption = QStringLiteral("Write debug log (%1)").arg(c_sPath);

// A page of AWidth pixels holding ABox, shown.
void ShowOnPage(QWidget& APage, QCheckBox* ABox, int AWidth)
{
    auto* pLayout = new QVBoxLayout(&APage);
    pLayout->addWidget(ABox);
    APage.setFixedWidth(AWidth);
    APage.show();
    ASSERT_TRUE(WaitFor([&] { return ABox->isVisible() && ABox->width() < AWidth; }));
}

std::vector<TTextMisfit> Misfits(QWidget& APage)
{
    return TTextFitCheck().Check(APage);
}

TEST(ElidedCheckBox, OnANarrowPageThePathLosesItsMiddleAndTheCaptionFits)
{
    // A plain check box with the same caption is cut off there.
    QWidget plainPage;
    auto* pPlain = new QCheckBox(c_sCaption);
    ShowOnPage(plainPage, pPlain, 320);
    ProcessQueued();
    ASSERT_FALSE(Misfits(plainPage).empty()) << "the page is narrow enough to cut the caption";

    QWidget page;
    auto* pBox = new TElidedCheckBox();
    pBox->SetElidedText(c_sCaption, c_sPath);
    ShowOnPage(page, pBox, 320);
    ProcessQueued();
    const std::vector<TTextMisfit> misfits = Misfits(page);
    EXPECT_TRUE(misfits.empty()) << (misfits.empty() ? std::string() : misfits.front().Line().toStdString());
    const QString sShown = pBox->text();
    EXPECT_TRUE(sShown.startsWith(QStringLiteral("Write debug log (/home/"))) << sShown.toStdString();
    EXPECT_TRUE(sShown.endsWith(QStringLiteral(".log)"))) << sShown.toStdString();
    EXPECT_TRUE(sShown.contains(QChar(0x2026))) << sShown.toStdString();
    EXPECT_EQ(pBox->toolTip(), c_sPath);
    EXPECT_EQ(pBox->FullText(), c_sCaption);

    // With room for it, the whole caption.
    page.setFixedWidth(pBox->sizeHint().width() + 40);
    EXPECT_TRUE(WaitFor([&] { return pBox->text() == c_sCaption; })) << pBox->text().toStdString();
    EXPECT_TRUE(Misfits(page).empty());
}

// Each width shortens the path by its own amount; the shortened caption, measured whole, fits at every
// one of them (a pixel lost to rounding between the caption's pieces would cut its last letter).
TEST(ElidedCheckBox, TheShortenedCaptionFitsAtEveryWidth)
{
    QWidget page;
    auto* pBox = new TElidedCheckBox();
    // A path whose shortened form, measured whole, came to 3 px more than its pieces measured apart.
    const QString sPath = QStringLiteral("/tmp/tf-lLZSxJ/home/an-operator-whose-home-folder-has-a-rather-long-name/"
                                         "settings-kept-in-a-folder-deep-down-a-tree-of-folders/.config/Tamberlyn/"
                                         "Brelvapp/Brelvapp.log");
    pBox->SetElidedText(QStringLiteral("Write debug log (%1)").arg(sPath), sPath);
    ShowOnPage(page, pBox, 320);
    for (int nWidth = 240; nWidth <= 640; ++nWidth) {
        page.setFixedWidth(nWidth);
        ASSERT_TRUE(WaitFor([&] { return pBox->width() < nWidth && pBox->width() > nWidth - 40; }));
        ProcessQueued();
        const std::vector<TTextMisfit> misfits = Misfits(page);
        ASSERT_TRUE(misfits.empty()) << "page width " << nWidth << ": " << misfits.front().Line().toStdString();
    }
}

TEST(ElidedCheckBox, AnAmpersandInThePathIsShownAndACaptionWithoutThePartStaysWhole)
{
    QWidget page;
    auto* pBox = new TElidedCheckBox();
    const QString sPath = QStringLiteral("/srv/R&D/Brelvapp.log");
    pBox->SetElidedText(QStringLiteral("Write debug log (%1)").arg(sPath), sPath);
    ShowOnPage(page, pBox, 600);
    EXPECT_EQ(TextWithoutMnemonic(pBox->text()), pBox->FullText()) << pBox->text().toStdString();

    pBox->SetElidedText(QStringLiteral("Write debug log"), QStringLiteral("/not/in/the/caption.log"));
    EXPECT_EQ(pBox->text(), QStringLiteral("Write debug log"));
    EXPECT_TRUE(pBox->toolTip().isEmpty());
}

} // namespace
