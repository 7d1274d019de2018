// The action icons compiled in from the icon theme: every action that names an icon gets a picture
// drawn in both sizes, and the other pictures the window names load too.

#include "main_window/uMainActions.h"

#include "main_window/uPageListImages.h"
#include "ui_kit/uImageList.h"

#include <QAction>
#include <QImage>
#include <QObject>
#include <gtest/gtest.h>

namespace {

// A null pixmap counts as blank too: it converts to an image of 0 by 0, so neither loop runs and
// the result is false. Converting to ARGB32 gives every source format the same alpha channel to
// test, and one pixel that is not fully transparent is enough.
bool HasVisiblePixels(const QPixmap& APixmap)
{
    const QImage image = APixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

TEST(MainActionIcons, NoActionHasAnEmptyImage)
{
    QObject owner;
    TMainActions actions(&owner);
    int named = 0;
    for (int i = 0; i < MyActionKindCount; ++i) {
        const auto kind = static_cast<TMyActionKind>(i);
        if (TMainActions::IconName(kind).isEmpty())
            continue;
        ++named;
        const int index = actions.GetActIconIndex(kind);
        // An action without a picture gives -1, so the test stops here before that index reaches
        // the image lists.
        ASSERT_GE(index, 0) << TMainActions::IconName(kind).toStdString();
        EXPECT_EQ(actions.SmallImages().Image(index).size(), QSize(16, 16));
        EXPECT_TRUE(HasVisiblePixels(actions.SmallImages().Image(index))) << TMainActions::IconName(kind).toStdString();
        EXPECT_TRUE(HasVisiblePixels(actions.BigImages().Image(index))) << TMainActions::IconName(kind).toStdString();
    }
    // Kinds without an icon name are skipped above, so with no names at all the loop would pass
    // having checked nothing. This floor rules that out.
    EXPECT_GT(named, 60);

    actions.AssignIcons();
    const QAction* save = actions.Action(TMyActionKind::maFileSave);
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->icon().isNull());
    EXPECT_TRUE(HasVisiblePixels(save->icon().pixmap(32, 32)));
}

TEST(MainActionIcons, TheWindowsOtherPicturesLoad)
{
    QObject owner;
    TMainActions actions(&owner);
    for (const char* name : {"rEnabled", "rDisabled", "rExplorer", "rPlayerPlay", "rPlayerStop", "rMenu", "rDevices",
                             "rConverter", "rController", "rOpen"})
        for (int size : {16, 32}) {
            // The test sets no OnLoadIcon of its own, so this calls the loader a new TMainActions
            // already holds.
            const QIcon icon = actions.OnLoadIcon(QString::fromLatin1(name), size);
            ASSERT_FALSE(icon.isNull()) << name;
            EXPECT_TRUE(HasVisiblePixels(icon.pixmap(size, size))) << name;
        }
}

} // namespace

namespace {

TEST(PageListImages, LoadedInTheSizeTheSettingsAskForAndOnlyThen)
{
    QObject owner;
    TMainActions actions(&owner);
    int loads = 0;
    TPageListImages images([&](const QString& AName, int ASize) {
        ++loads;
        return actions.OnLoadIcon(AName, ASize);
    });
    // The first flag sizes Ctr and the second Fac: true gives 32 pixels, false 16.
    images.Update(true, false);
    ASSERT_EQ(images.Ctr().Count(), TPageListImages::kCtrPages);
    ASSERT_EQ(images.Fac().Count(), TPageListImages::kFacPages);
    EXPECT_EQ(images.Ctr().Size(), QSize(32, 32));
    EXPECT_EQ(images.Fac().Size(), QSize(16, 16));
    for (int i = 0; i < images.Ctr().Count(); ++i)
        EXPECT_TRUE(HasVisiblePixels(images.Ctr().Image(i))) << i;
    for (int i = 0; i < images.Fac().Count(); ++i)
        EXPECT_TRUE(HasVisiblePixels(images.Fac().Image(i))) << i;
    EXPECT_EQ(loads, 15);

    // Repeating the same flags must load nothing. Turning on only the second one then brings 6
    // more loads, 15 to 21, and not another 15, so pictures whose size stays the same are not
    // fetched again.
    images.Update(true, false);
    EXPECT_EQ(loads, 15);
    images.Update(true, true);
    EXPECT_EQ(loads, 21);
    EXPECT_EQ(images.Fac().Size(), QSize(32, 32));
    EXPECT_EQ(images.Fac().Count(), TPageListImages::kFacPages);
}

} // namespace
